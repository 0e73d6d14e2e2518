# Instrumented builds, each in its own build folder (see test.sh):
#   -DKORVEL_SANITIZE=ON  AddressSanitizer + UndefinedBehaviorSanitizer for the whole tree.
#   -DKORVEL_FUZZ=ON      the same plus libFuzzer coverage, and the targets in tests/fuzz (clang++).
# Both stop at the first finding, and the C++ library checks its own bounds too.
option(KORVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KORVEL_FUZZ "Build the libFuzzer targets in tests/fuzz (needs clang++)" OFF)

if(KORVEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KORVEL_FUZZ needs clang++: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

if(KORVEL_SANITIZE OR KORVEL_FUZZ)
  set(korvel_sanitizers address,undefined)
  if(KORVEL_FUZZ)
    set(korvel_sanitizers fuzzer-no-link,${korvel_sanitizers})
  endif()
  add_compile_options(-fsanitize=${korvel_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees the sanitizers' own checks as reads of unset memory
    # (libstdc++'s <regex> trips it); ASan and UBSan report the real ones at run time.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
