# Sources include each other from the project root ("link/frame.h"), but no target is given
# the root itself: each library gives what links it one folder of the build tree per floor it
# owns, holding only a link named after that floor (include/link/link -> <source>/link). A
# file then sees its own floor and the floors of what its library links, and an include
# across the floors ("core/program.h" in link/) is a missing header, not a review comment.

# korvel_floor_folder(<floor> <variable>): the include folder of <floor> ("link", "ui/qt",
# "tests/support"), made on first use.
function(korvel_floor_folder floor variable)
  string(REPLACE "/" "-" name "${floor}")
  set(folder ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${folder}/${floor} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${floor} ${folder}/${floor} SYMBOLIC)
  set(${variable} ${folder} PARENT_SCOPE)
endfunction()

# korvel_floor(<target> <floor>...): <target> is (part of) those floors, and gives them to
# what links it.
function(korvel_floor target)
  foreach(floor IN LISTS ARGN)
    korvel_floor_folder(${floor} folder)
    target_include_directories(${target} PUBLIC ${folder})
  endforeach()
endfunction()

# korvel_sees(<target> <floor>...): <target>, a program, sees those floors itself without
# giving them on (the tests see every floor; a bench its own folder).
function(korvel_sees target)
  foreach(floor IN LISTS ARGN)
    korvel_floor_folder(${floor} folder)
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()
