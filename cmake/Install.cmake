# What `cmake --install` puts under the prefix, the CMake package of the kit, and the Debian
# package that CPack builds from the same rules.
include(CMakePackageConfigHelpers)

set(TOLLVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tollvane)
set(MORVEL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/morvel)
set(MORVEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvel)

# A project that builds this tree along with its own (add_subdirectory, FetchContent) installs
# its own programs: ours would land in its prefix unasked. It may still install the kit itself.
option(MORVEL_INSTALL "Install the Morvel kit (library, headers, CMake package)" ${PROJECT_IS_TOP_LEVEL})
if(NOT MORVEL_INSTALL AND NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

install(TARGETS morvel EXPORT Morvel_Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers keep the tree's layout, so "console/ConsMVD.hpp" is found from include/morvel alone.
# Every kit folder by glob: units are added all the time. The hosts' own folders under platform/
# hold their sources and private headers: nothing a user of the kit includes.
foreach(folder platform lang console bbsfiles support door kit)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${MORVEL_INCLUDE_DIR}/${folder}
          OPTIONAL FILES_MATCHING PATTERN "*.hpp"
          PATTERN "posix" EXCLUDE PATTERN "windows" EXCLUDE) # each host's own sources
endforeach()

install(EXPORT Morvel_Targets NAMESPACE Morvel:: FILE MorvelTargets.cmake DESTINATION ${MORVEL_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MorvelConfig.cmake INSTALL_DESTINATION ${MORVEL_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvelConfig.cmake ${PROJECT_BINARY_DIR}/MorvelConfigVersion.cmake
        DESTINATION ${MORVEL_PACKAGE_DIR})

# Everything below is the gate's own: its programs, pages, documents and packages.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

install(TARGETS tollvane morvel-demo tollvane-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go in compressed, as Debian wants them; man reads them either way.
find_program(GZIP gzip REQUIRED)
set(man_pages tollvane.1 morvel-demo.1 tollvane-record.1)
set(compressed_pages)
foreach(page ${man_pages})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Morvel.Doc, the kit's units and their operations, beside the README: "morvel-demo FileMV" run
# in that directory scans it by default.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/Morvel.Doc
        ${PROJECT_SOURCE_DIR}/docs/operators.md ${PROJECT_SOURCE_DIR}/docs/door-authors.md
        DESTINATION ${TOLLVANE_DOC_DIR})
# The operators' scripts keep their execute bits; the example door goes in as source.
file(GLOB operator_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.sh)
install(PROGRAMS ${operator_examples} DESTINATION ${TOLLVANE_DOC_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/door/high-low.cpp
              ${PROJECT_SOURCE_DIR}/examples/door/CMakeLists.txt
        DESTINATION ${TOLLVANE_DOC_DIR}/examples/door)

# Undoes a source install: removes every file that install_manifest.txt of the last
# "cmake --install" lists, then the directories of ours that are left empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
  COMMENT "Removing the files of the last install" VERBATIM)

# The Debian package. Files only Debian asks for (copyright in its format, changelog, lintian
# overrides) are added to the package's staging tree alone, by cmake/Debian_Files.cmake.
set(TOLLVANE_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " TOLLVANE_LICENCE_TEXT "${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${TOLLVANE_DEBIAN_DIR}/copyright @ONLY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
     DESTINATION ${TOLLVANE_DEBIAN_DIR})

set(CPACK_PACKAGE_NAME tollvane)
set(CPACK_PACKAGE_VENDOR "The Tollvane developers")
set(CPACK_PACKAGE_CONTACT "The Tollvane developers <tollvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pay-to-enter gate for a BBS door, and the Morvel kit")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tollvane runs just before a door program of a bulletin-board system. It shows
the caller's balance and the door's cost for today, asks whether the caller
will pay, takes the cost from the caller's record in UserRec.Bin and tells the
BBS the outcome through its exit status.
.
The package also holds the Morvel kit (console dialogues, amount display and
the readers and writers of the BBS's binary files) as a static library with
its headers and CMake package, the kit's demonstration program morvel-demo,
and tollvane-record, which makes and shows sample caller records.")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/Debian_Files.cmake)
set(CPACK_TOLLVANE_DEBIAN_DIR ${TOLLVANE_DEBIAN_DIR})
set(CPACK_TOLLVANE_DOC_DIR ${TOLLVANE_DOC_DIR})
set(CPACK_TOLLVANE_DATAROOT_DIR ${CMAKE_INSTALL_DATAROOTDIR})
include(CPack)
