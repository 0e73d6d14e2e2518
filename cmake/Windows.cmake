# The Windows build (configure with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake).

# windows.h without the rarely used parts, and without min/max macros that break <algorithm>.
# Windows 7 is the oldest system the calls used here need.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

set(KORVEL_GTEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's source, built with the cross compiler (Debian package googletest)")
# The simulated module runs on Linux; the Windows COM port tests map its pty as COM3. They
# skip when it is not given (scripts/windows_stage.sh passes the one test.sh built).
set(KORVEL_LINUX_MODULE_SIM "" CACHE FILEPATH
  "korvel-module-sim of a Linux build, for the COM port tests under Wine; empty skips them")

if(CMAKE_CROSSCOMPILING)
  # Test programs run under Wine, with a prefix of this build tree's own.
  set(KORVEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(KORVEL_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_WINE_RUN} ${KORVEL_WINEPREFIX})
endif()
