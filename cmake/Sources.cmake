# Source lists are globbed so a new file joins its target without editing a central list.
# qvt_glob(<var> <dir>...) collects *.cpp under the folders, relative to the source root.
function(qvt_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
