# SPDX-License-Identifier: MIT
#
# Makes the two files every Debian package of seqlens carries in
# /usr/share/doc/<package>:
#   copyright     machine-readable, with the licence text of LICENSE;
#   changelog.gz  the releases of CHANGELOG.md in Debian's changelog format.
# cmake -DLICENSE=... -DCHANGELOG=... -DVERSION=... -DMAINTAINER=... -DOUT=dir -P debian_docs.cmake
# Stops when the newest release of CHANGELOG.md is not VERSION.

file(MAKE_DIRECTORY ${OUT})

# copyright: the licence's conditions as an extended field (a blank line
# becomes " .").
file(STRINGS ${LICENSE} licence_lines)
set(copyright_line "")
set(terms "")
set(in_terms FALSE)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(copyright_line "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(in_terms TRUE)
  endif()
  if(in_terms)
    if(line STREQUAL "")
      string(APPEND terms " .\n")
    else()
      string(APPEND terms " ${line}\n")
    endif()
  endif()
endforeach()
if(copyright_line STREQUAL "" OR terms STREQUAL "")
  message(FATAL_ERROR "${LICENSE}: no copyright line or no licence terms")
endif()
file(WRITE ${OUT}/copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: seqlens

Files: *
Copyright: ${copyright_line}
License: Expat

License: Expat
${terms}")

# changelog: "## [X.Y] - YYYY-MM-DD" starts a release; its list items (with
# their continuation lines) become the entry's items, its "### Added" and
# the like their groups. It tells the history of the packages, so it ends
# with the first release that had them (the releases before it were source
# trees only, and Debian wants each entry later than the one below it).
set(first_packaged 0.2.0)
file(STRINGS ${CHANGELOG} changelog_lines)
set(entries "")
set(entry "")
set(first_version "")
macro(close_entry)
  if(NOT entry STREQUAL "")
    string(APPEND entries "${entry}\n -- ${MAINTAINER}  ${entry_date}\n\n")
    set(entry "")
  endif()
endmacro()
set(in_release FALSE)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## \\[([0-9][^]]*)\\] - ([0-9-]+)")
    close_entry()
    set(version "${CMAKE_MATCH_1}")
    if(version VERSION_LESS first_packaged)
      set(in_release FALSE)
      break()
    endif()
    if(first_version STREQUAL "")
      set(first_version "${version}")
    endif()
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00 UTC"
                    OUTPUT_VARIABLE entry_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${CHANGELOG}: release ${version} has no date that date(1) reads")
    endif()
    set(entry "seqlens (${version}) unstable; urgency=medium\n\n")
    set(in_release TRUE)
  elseif(line MATCHES "^## ")
    close_entry()
    set(in_release FALSE)
  elseif(in_release)
    if(line MATCHES "^### (.*)$")
      string(APPEND entry "  [ ${CMAKE_MATCH_1} ]\n")
    elseif(line MATCHES "^- (.*)$")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)$")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "" AND NOT line MATCHES "^#")
      string(APPEND entry "  ${line}\n")
    endif()
  endif()
endforeach()
close_entry()
if(NOT first_version STREQUAL VERSION)
  message(FATAL_ERROR "The newest release in ${CHANGELOG} is '${first_version}', the project's version is "
                      "${VERSION}: add the release to the changelog (or correct project(VERSION))")
endif()
file(WRITE ${OUT}/changelog "${entries}")
execute_process(COMMAND gzip -9nf ${OUT}/changelog RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUT}/changelog")
endif()
