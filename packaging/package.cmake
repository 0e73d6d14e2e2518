# The Debian package: `cmake --build build --target package` (or cpack) writes
# korvel-tools_<version>-<revision>_<arch>.deb with everything `cmake --install` puts under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel-tools)
set(CPACK_PACKAGE_VENDOR VORDA)
set(KORVEL_PACKAGE_MAINTAINER "KORVEL V5 Tools team <korvel-tools@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships stripped binaries; the debug build stays in build/.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "service tool for KORVEL V5 card-reader modules on a serial port
KORVEL V5 Tools finds the serial port and line setting at which a KORVEL V5
card-reader module answers and shows its serial number, version and customer
text. It switches the module to another baud rate, clears its customer text
and shows every card the reader reads. It speaks English, Simplified and
Traditional Chinese.

korvel-cli does the same from a shell, for scripts and machines without a
display.

korvel-module-sim plays a module on a pseudo-terminal, so the tool can be
tried without hardware.")

# What the linker needs is computed by dpkg-shlibdeps when it is there. The rest
# is loaded at run time and no tool can see it: Qt's platform plugins (xcb),
# and the fonts the window asks for, CJK ones for the Chinese texts.
set(KORVEL_RUNTIME_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei | fonts-noto-cjk, fonts-liberation")
find_program(KORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KORVEL_RUNTIME_DEPENDS}")
else()
  message(STATUS "dpkg-shlibdeps not found: the package lists its libraries by hand")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libasound2, libstdc++6, libc6, ${KORVEL_RUNTIME_DEPENDS}")
endif()

# Routes ALSA's default device to PulseAudio/PipeWire, where desktops play their sound.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")

# The Debian revision is the newest entry's in packaging/changelog, as dpkg-buildpackage
# would take it; the entry's upstream part has to follow the project's version.
set(KORVEL_DEBIAN_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVEL_DEBIAN_CHANGELOG})
file(STRINGS ${KORVEL_DEBIAN_CHANGELOG} korvel_changelog_top LIMIT_COUNT 1)
if(NOT korvel_changelog_top MATCHES "^korvel-tools \\(([^ )]+)-([^- )]+)\\) ")
  message(FATAL_ERROR
          "packaging/changelog does not start with 'korvel-tools (<version>-<revision>)'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog's newest entry is for ${CMAKE_MATCH_1}, the project is "
                  "${PROJECT_VERSION}: add an entry for it")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# Debian's own documents of the package: its copyright and its changelog, the latter
# compressed like the manual pages.
set(KORVEL_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${KORVEL_PACKAGE_DOC_DIR})
korvel_install_gzipped(korvel_package_docs ${KORVEL_DEBIAN_CHANGELOG} ${KORVEL_PACKAGE_DOC_DIR}
                       NAME changelog.Debian)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvel-tools.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

# Only the binary package; a source tarball would sweep up build folders.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
