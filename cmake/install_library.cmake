# SPDX-License-Identifier: MIT
#
# Installs the public headers of the analysis library and writes seqlens.pc;
# run by `cmake --install` (and CPack) for the component dev, with
# SEQLENS_SOURCE_DIR, SEQLENS_PACKAGE_OUT, SEQLENS_INCLUDEDIR, SEQLENS_LIBDIR,
# SEQLENS_VERSION and SEQLENS_STRIP set by cmake/packaging.cmake.
#
# The public headers are the ones a program needs to read a file, write its
# protocol and summary and look at its events, and every header they include:
#   reader/source.h                  CMidiSource: reading a file, its events
#   render/protocol.h                the run sequence, and through it
#                                    runAnalysis and the filters
#                                    (output_pass.h), LineWriter and
#                                    CProtocolFile (protocol_file.h)
#   render/summary.h                 the summary and its facts
#   refdata/instrument_definition.h  names from an .ins file
#   refdata/effect_definition.h      effect names from a .4xg file
# and, through their includes, the event model of core/. The event classes
# of events/ and the SysEx decoders of sysex/ are not installed: a caller
# meets their events only as CMidiEvent, so they may change without breaking
# other programs.

cmake_policy(VERSION 3.20)  # install scripts start without the project's policies

set(entries reader/source.h render/protocol.h render/summary.h
            refdata/instrument_definition.h refdata/effect_definition.h)

# Every header the entries include, directly or through another.
set(pending ${entries})
set(public)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST public)
    continue()
  endif()
  if(NOT EXISTS ${SEQLENS_SOURCE_DIR}/${header})
    message(FATAL_ERROR "a public header includes ${header}, which is not there")
  endif()
  list(APPEND public ${header})
  get_filename_component(folder ${header} DIRECTORY)
  file(STRINGS ${SEQLENS_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      set(included ${folder}/${included})  # a file beside the header
    endif()
    list(APPEND pending ${included})
  endforeach()
endwhile()

list(SORT public)
foreach(header IN LISTS public)
  get_filename_component(folder ${header} DIRECTORY)
  file(INSTALL ${SEQLENS_SOURCE_DIR}/${header}
       DESTINATION ${CMAKE_INSTALL_PREFIX}/${SEQLENS_INCLUDEDIR}/seqlens/${folder}
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# pkg-config: the prefix is the one of this install. The library needs
# threads (a one-shot output pass writes while it formats).
file(WRITE ${SEQLENS_PACKAGE_OUT}/seqlens.pc "\
# SPDX-License-Identifier: MIT
prefix=${CMAKE_INSTALL_PREFIX}
includedir=\${prefix}/${SEQLENS_INCLUDEDIR}/seqlens
libdir=\${prefix}/${SEQLENS_LIBDIR}

Name: seqlens
Description: MIDI file analysis library of seqlens (C++20)
Version: ${SEQLENS_VERSION}
Cflags: -I\${includedir}
Libs: -L\${libdir} -lseqlens -pthread
")
file(INSTALL ${SEQLENS_PACKAGE_OUT}/seqlens.pc DESTINATION ${CMAKE_INSTALL_PREFIX}/${SEQLENS_LIBDIR}/pkgconfig
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# A stripped install keeps the library's symbols, not its debugging sections.
if(CMAKE_INSTALL_DO_STRIP AND SEQLENS_STRIP)
  execute_process(COMMAND ${SEQLENS_STRIP} --strip-debug --remove-section=.comment --remove-section=.note
                          --enable-deterministic-archives
                          $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SEQLENS_LIBDIR}/libseqlens.a
                  RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "strip failed on libseqlens.a")
  endif()
endif()
