# SPDX-License-Identifier: MIT
#
# What `cmake --install` puts where, and the three Debian packages CPack makes
# of it (`bash scripts/package.sh`). Every installed file belongs to one
# component, and each component is one package:
#   cli  seqlens-cli     the command-line tool, its manual page and completion
#   app  seqlens         the desktop program (Qt), its manual page, desktop
#                        entry, icons and file types
#   dev  libseqlens-dev  the analysis library, its public headers, a CMake
#                        package and a pkg-config file
# A component whose program is not built (no Qt, or no command-line tool) is
# left out. The version is the project's; every program and page takes it
# from here.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SEQLENS_PACKAGE_OUT ${CMAKE_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(SEQLENS_PACKAGE_MAINTAINER "The seqlens developers <seqlens@example.org>" CACHE STRING
    "Maintainer of the Debian packages (name <address>)")

# --- The version the programs show ------------------------------------------
foreach(target seqlens-cli seqlens_tests)  # the tool, and the test of its --version
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE SEQLENS_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()
if(TARGET seqlens_app_qt)
  # The About box and `seqlens --version`.
  target_compile_definitions(seqlens_app_qt PUBLIC SEQLENS_VERSION="${PROJECT_VERSION}")
endif()

# --- Documents made from the sources ------------------------------------------
# Manual pages carry the version; installed pages are compressed.
set(SEQLENS_MAN_PAGES)
foreach(page seqlens-cli seqlens)
  if(TARGET ${page} AND EXISTS ${CMAKE_SOURCE_DIR}/man/${page}.1)
    configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
      COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/man/${page}.1
      DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
      COMMENT "Compressing the manual page ${page}.1" VERBATIM)
    list(APPEND SEQLENS_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  endif()
endforeach()

# The Debian copyright file from LICENSE, and the Debian changelog from
# CHANGELOG.md (whose newest release must be this version).
add_custom_command(OUTPUT ${SEQLENS_PACKAGE_OUT}/copyright ${SEQLENS_PACKAGE_OUT}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DCHANGELOG=${CMAKE_SOURCE_DIR}/CHANGELOG.md
          -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${SEQLENS_PACKAGE_MAINTAINER} -DOUT=${SEQLENS_PACKAGE_OUT}
          -P ${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake
  COMMENT "Making the Debian copyright file and changelog" VERBATIM)
add_custom_target(seqlens_package_docs ALL
  DEPENDS ${SEQLENS_MAN_PAGES} ${SEQLENS_PACKAGE_OUT}/copyright ${SEQLENS_PACKAGE_OUT}/changelog.gz)

# Each package's /usr/share/doc/<package>: README, copyright, changelog.
function(seqlens_install_package_docs component package)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${SEQLENS_PACKAGE_OUT}/copyright ${SEQLENS_PACKAGE_OUT}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

# --- cli: seqlens-cli -----------------------------------------------------------
if(TARGET seqlens-cli)
  install(TARGETS seqlens-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  install(FILES ${CMAKE_BINARY_DIR}/man/seqlens-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
  install(FILES ${CMAKE_SOURCE_DIR}/completion/seqlens-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME seqlens-cli COMPONENT cli)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/seqlens-jsonl.schema.json
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seqlens-cli COMPONENT cli)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/example.mid
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seqlens-cli/examples COMPONENT cli)
  seqlens_install_package_docs(cli seqlens-cli)
  list(APPEND CPACK_COMPONENTS_ALL cli)
endif()

# --- app: seqlens -----------------------------------------------------------------
if(TARGET seqlens)
  set(resources ${CMAKE_SOURCE_DIR}/app/resources)
  install(TARGETS seqlens RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
  install(FILES ${CMAKE_BINARY_DIR}/man/seqlens.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
  install(FILES ${resources}/seqlens.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
  install(FILES ${resources}/seqlens.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)
  # The PNG sizes are made from the SVG by scripts/make-icons.sh and committed.
  file(GLOB icon_sizes LIST_DIRECTORIES true RELATIVE ${resources}/icons ${resources}/icons/*x*)
  foreach(size IN LISTS icon_sizes)
    install(FILES ${resources}/icons/${size}/seqlens.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps COMPONENT app)
  endforeach()
  install(FILES ${resources}/seqlens-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME seqlens.xml COMPONENT app)
  seqlens_install_package_docs(app seqlens)
  list(APPEND CPACK_COMPONENTS_ALL app)
endif()

# --- dev: libseqlens-dev --------------------------------------------------------------
# The library as other programs see it: libseqlens.a, the headers under
# include/seqlens/ in their folders (so "core/event.h" is found with
# -I<prefix>/include/seqlens), seqlens::analysis for find_package and
# seqlens.pc for pkg-config.
set(SEQLENS_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/seqlens)
set_target_properties(seqlens_analysis PROPERTIES OUTPUT_NAME seqlens EXPORT_NAME analysis)
target_compile_features(seqlens_analysis PUBLIC cxx_std_20)
target_include_directories(seqlens_analysis INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/seqlens>)
install(TARGETS seqlens_analysis EXPORT seqlens-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT seqlens-targets NAMESPACE seqlens:: DESTINATION ${SEQLENS_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/seqlens-config.cmake.in
  ${SEQLENS_PACKAGE_OUT}/seqlens-config.cmake INSTALL_DESTINATION ${SEQLENS_CMAKE_PACKAGE_DIR})
# 0.x releases keep their interface within one minor version.
write_basic_package_version_file(${SEQLENS_PACKAGE_OUT}/seqlens-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${SEQLENS_PACKAGE_OUT}/seqlens-config.cmake ${SEQLENS_PACKAGE_OUT}/seqlens-config-version.cmake
        DESTINATION ${SEQLENS_CMAKE_PACKAGE_DIR} COMPONENT dev)
# The public headers and seqlens.pc are found and written when installing,
# so that they follow the sources' includes and the prefix of the install.
install(CODE "
  set(SEQLENS_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
  set(SEQLENS_PACKAGE_OUT [[${SEQLENS_PACKAGE_OUT}]])
  set(SEQLENS_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(SEQLENS_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
  set(SEQLENS_VERSION [[${PROJECT_VERSION}]])
  set(SEQLENS_STRIP [[${CMAKE_STRIP}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/install_library.cmake]])
  " COMPONENT dev)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/library/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libseqlens-dev/examples COMPONENT dev)
seqlens_install_package_docs(dev libseqlens-dev)
list(APPEND CPACK_COMPONENTS_ALL dev)

# The example builds with the project too, so that it cannot go stale.
add_executable(seqlens-library-example ${CMAKE_SOURCE_DIR}/examples/library/protocol_facts.cpp)
target_link_libraries(seqlens-library-example PRIVATE seqlens_analysis)
target_compile_options(seqlens-library-example PRIVATE ${SEQLENS_WARNINGS})

# --- The Debian packages ----------------------------------------------------------------
set(CPACK_PACKAGE_NAME seqlens)
set(CPACK_PACKAGE_VENDOR "The seqlens developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SEQLENS_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the binaries (dpkg-shlibdeps), and the packages'
# dependencies on each other from the component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME seqlens-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_CLI_DESCRIPTION "protocol of MIDI files, keyboard style files and SysEx banks
seqlens-cli reads one Standard MIDI File (with XF chunks), keyboard style
file or SysEx bank and writes its protocol: one tab-separated line per event
with its bar:beat:tick, SysEx messages decoded parameter by parameter,
programs and drum keys named from built-in tables or an instrument
definition file, optional hex dumps and a summary. It also writes JSON
lines, draws an overview picture of a file, and catalogs whole libraries
of files as CSV or JSON lines.
.
This package holds the command-line tool without a window system.")

set(CPACK_DEBIAN_APP_PACKAGE_NAME seqlens)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION sound)
set(CPACK_COMPONENT_APP_DEPENDS cli)
set(CPACK_DEBIAN_APP_DESCRIPTION "MIDI file analyser for the desktop
seqlens writes the protocol of a Standard MIDI File, keyboard style file or
SysEx bank (one line per event, SysEx messages decoded parameter by
parameter, names from instrument definition files) from a dialog: pick a
source, tick what the protocol shall contain and write or view it, or look
at an overview picture of the file. File managers offer it for MIDI files,
style files and SysEx banks.
.
This package holds the Qt 6 desktop program.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libseqlens-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "MIDI file analysis library of seqlens (development files)
The analysis library of seqlens reads Standard MIDI Files, keyboard style
files and SysEx banks into events and writes their protocol and summary.
It is C++20 and uses the standard library only.
.
This package holds the static library, its headers, a CMake package
(find_package(seqlens CONFIG) gives the target seqlens::analysis) and a
pkg-config file.")

include(CPack)
