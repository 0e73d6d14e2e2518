# Precompiled headers for the programs and libraries, applied once the whole tree is known
# (included at the end of the top CMakeLists.txt): parsing the standard library took half of
# each library file's compile time, and Qt's headers nearly all of each window file's. The
# tests have headers of their own (tests/CMakeLists.txt), built without optimisation.
#
# A header is reused by every target built with the same flags: the build's own. Only the
# definitions every target has go into it (clang refuses a header whose definitions a file
# lacks); -Winvalid-pch under -Werror says when a target's flags do not match.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which shows a file that leans on
# a header it does not include.

set(korvel_std_headers
  <algorithm> <array> <chrono> <cstdint> <cstring> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <system_error> <thread> <utility> <vector>)
# The Qt window's classes, for what links the window's library (or Qt Widgets) itself.
set(korvel_qt_headers
  <QAccessible> <QAccessibleWidget> <QApplication> <QCheckBox> <QColor> <QComboBox> <QFont>
  <QIcon> <QImage> <QKeyEvent> <QLabel> <QMessageBox> <QPainter> <QPalette> <QPushButton>
  <QScreen> <QString> <QStyle> <QTimer> <QWidget>)

# korvel_targets_below(<dir> <variable>): the targets defined in <dir> and its subfolders.
function(korvel_targets_below dir variable)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    korvel_targets_below(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# korvel_qt_modules(<target> <property> <variable>): the Qt modules whose flags <target>
# compiles with ("Widgets;Gui;Core"), from the libraries of its <property> (LINK_LIBRARIES)
# and those the project's libraries among them give on (INTERFACE_LINK_LIBRARIES).
function(korvel_qt_modules target property variable)
  get_target_property(libraries ${target} ${property})
  set(modules "")
  foreach(library IN LISTS libraries)
    if(library MATCHES "^Qt6::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    elseif(TARGET ${library} AND NOT library MATCHES "::")
      korvel_qt_modules(${library} INTERFACE_LINK_LIBRARIES more)
      list(APPEND modules ${more})
    endif()
  endforeach()
  set(${variable} ${modules} PARENT_SCOPE)
endfunction()

# korvel_precompile_all(): every library and program of this tree compiled with the build's
# optimisation takes the header it can: the Qt window's where it compiles with Qt Widgets,
# the standard library's where it compiles without Qt. Test code (built with -O0) and what
# brings its own header are left out, and so is code whose folder's compile definitions are
# not those the headers are built with (a header built with a definition its user lacks is
# refused): the Windows build defines WIN32_LEAN_AND_MEAN and others only from the faces up,
# so its lower floors compile without a header there.
function(korvel_precompile_all)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/korvel_pch.cpp "// Compiles the precompiled headers once.\n")
  add_library(korvel_std_pch OBJECT ${PROJECT_BINARY_DIR}/korvel_pch.cpp)
  target_precompile_headers(korvel_std_pch PRIVATE ${korvel_std_headers})
  if(TARGET korvel_ui)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_library(korvel_qt_pch OBJECT ${PROJECT_BINARY_DIR}/korvel_pch.cpp)
    target_link_libraries(korvel_qt_pch PRIVATE Qt6::Widgets)
    target_precompile_headers(korvel_qt_pch PRIVATE ${korvel_std_headers} ${korvel_qt_headers})
  endif()
  get_property(pch_definitions DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_DEFINITIONS)
  korvel_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_property(definitions DIRECTORY ${dir} PROPERTY COMPILE_DEFINITIONS)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR own OR reused
       OR "-O0" IN_LIST options OR target MATCHES "^korvel_(std|qt)_pch$"
       OR NOT "${definitions}" STREQUAL "${pch_definitions}")
      continue()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(folder MATCHES "^\\.\\./")
      continue() # GoogleTest's sources in the Windows build
    endif()
    # Qt's code is position-independent (-fPIC), so a header fits only code compiled alike.
    korvel_qt_modules(${target} LINK_LIBRARIES modules)
    if("Widgets" IN_LIST modules)
      target_precompile_headers(${target} REUSE_FROM korvel_qt_pch)
    elseif(NOT modules)
      target_precompile_headers(${target} REUSE_FROM korvel_std_pch)
    endif()
  endforeach()
endfunction()
