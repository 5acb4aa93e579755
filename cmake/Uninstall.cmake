# cmake -DMANIFEST=BUILD/install_manifest.txt -P Uninstall.cmake
# Removes the files one "cmake --install" wrote, as its manifest lists them, and then the
# directories that only this project fills, once they are empty. Nothing else is touched.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No ${MANIFEST}: nothing was installed from this build directory "
                      "(cmake --install writes it).")
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
set(directories)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
    message(STATUS "Removed: ${file}")
  endif()
  # The kit's header folders, its CMake package and the documents (with their examples) are ours
  # alone.
  get_filename_component(directory "${file}" DIRECTORY)
  if(directory MATCHES "/include/morvel(/|$)|/cmake/Morvel$|/doc/tollvane(/examples(/door)?)?$")
    list(APPEND directories "${directory}")
  endif()
endforeach()
list(REMOVE_DUPLICATES directories)
# Deepest first, so include/morvel/console goes before include/morvel.
list(SORT directories ORDER DESCENDING)
foreach(directory IN LISTS directories)
  while(directory MATCHES "/include/morvel(/|$)|/cmake/Morvel$|/doc/tollvane(/examples(/door)?)?$")
    file(GLOB left "${directory}/*")
    if(left OR NOT IS_DIRECTORY "${directory}")
      break()
    endif()
    file(REMOVE_RECURSE "${directory}")
    get_filename_component(directory "${directory}" DIRECTORY)
  endwhile()
endforeach()
message(STATUS "Uninstalled ${removed} file(s) listed in ${MANIFEST}")
