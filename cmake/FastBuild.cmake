# Build speed, without changing what is built: the fastest linker Debian has here, and
# ccache when it is installed (never required). KORVEL_FAST_LINK=OFF / KORVEL_CCACHE=OFF
# fall back to the defaults.
option(KORVEL_FAST_LINK "Link with mold or lld when the compiler can use one" ON)
option(KORVEL_CCACHE "Compile through ccache when it is installed" ON)

include(CheckLinkerFlag)

# mold and lld speak ELF only; the mingw-w64 build keeps its own linker.
if(KORVEL_FAST_LINK AND NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "-fuse-ld=")
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" KORVEL_HAS_LINKER_${linker})
    if(KORVEL_HAS_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()
# Only the libraries a program uses are recorded, so a test that links the window's helpers
# without using them does not load Qt at start.
if(NOT WIN32)
  add_link_options(LINKER:--as-needed)
endif()

# A ccache removed since the last configure is looked for again, not used from the cache.
if(KORVEL_CCACHE_PROGRAM AND NOT EXISTS "${KORVEL_CCACHE_PROGRAM}")
  unset(KORVEL_CCACHE_PROGRAM CACHE)
endif()
find_program(KORVEL_CCACHE_PROGRAM ccache)
if(KORVEL_CCACHE AND KORVEL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # The tests' precompiled header is included with -include; ccache caches such compiles
  # only with these sloppiness settings (its manual, "Precompiled headers").
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KORVEL_CCACHE_PROGRAM})
endif()
