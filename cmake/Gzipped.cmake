# Debian keeps manual pages and changelogs gzip-compressed, with no name or time stamp inside.
find_program(KORVEL_GZIP gzip REQUIRED)

# korvel_install_gzipped(<target> <file> <destination> [NAME <installed name>])
# Compresses <file> at build time (target <target>, part of the default build) and installs
# the result into <destination> as <installed name>.gz (default: the file's own name).
function(korvel_install_gzipped target file destination)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${KORVEL_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()
