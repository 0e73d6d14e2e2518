# The Windows deliverables, built by `cmake --build build-win --target korvel_windows_package`:
#   korvel-tools-<version>-setup.exe   the installer (NSIS)
#   korvel-tools-<version>-win64.zip   the bare programs, korvel-tools.exe and korvel-cli.exe
# Included by the Windows build once the window's target and icon exist.
find_program(KORVEL_MAKENSIS makensis REQUIRED)

set(KORVEL_SETUP ${PROJECT_BINARY_DIR}/korvel-tools-${PROJECT_VERSION}-setup.exe)
set(KORVEL_ZIP ${PROJECT_BINARY_DIR}/korvel-tools-${PROJECT_VERSION}-win64.zip)
set(KORVEL_NSIS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/korvel-tools.nsi)
set(KORVEL_NSIS_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/user_path.nsh)

# The package carries stripped copies; the build keeps its line tables for backtraces.
foreach(program korvel-tools korvel-cli)
  set(staged ${PROJECT_BINARY_DIR}/package/${program}.exe)
  add_custom_command(
    OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
    COMMAND ${CMAKE_STRIP} -o ${staged} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Stripping ${program}.exe for the package")
endforeach()
set(KORVEL_STAGED_EXE ${PROJECT_BINARY_DIR}/package/korvel-tools.exe)
set(KORVEL_STAGED_CLI ${PROJECT_BINARY_DIR}/package/korvel-cli.exe)

add_custom_command(
  OUTPUT ${KORVEL_SETUP}
  COMMAND ${KORVEL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=${KORVEL_STAGED_EXE}
          -DCLI=${KORVEL_STAGED_CLI} -DICON=${KORVEL_ICON_FILE} -DOUTFILE=${KORVEL_SETUP}
          ${KORVEL_NSIS_SCRIPT}
  DEPENDS ${KORVEL_STAGED_EXE} ${KORVEL_STAGED_CLI} ${KORVEL_NSIS_SCRIPT} ${KORVEL_NSIS_INCLUDES}
          ${KORVEL_ICON_FILE}
  COMMENT "Building the installer")

add_custom_command(
  OUTPUT ${KORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${KORVEL_ZIP} --format=zip korvel-tools.exe korvel-cli.exe
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
  DEPENDS ${KORVEL_STAGED_EXE} ${KORVEL_STAGED_CLI}
  COMMENT "Zipping the bare programs")

add_custom_target(korvel_windows_package ALL DEPENDS ${KORVEL_SETUP} ${KORVEL_ZIP})

if(KORVEL_BUILD_TESTS)
  add_test(NAME installer_test
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/installer_test.sh ${KORVEL_SETUP} ${KORVEL_ZIP}
            ${PROJECT_BINARY_DIR}/installer-test $<TARGET_FILE:korvel-win-driver>)
  set_tests_properties(installer_test PROPERTIES LABELS process TIMEOUT 300 RUN_SERIAL ON)
endif()
