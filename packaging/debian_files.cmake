# Runs inside CPack on the staged files, before the package is made, to give them the form
# Debian's rules ask of a package (what dh_strip and dh_compress do for a debian/ build):
# programs stripped of their symbols and of the compiler's notes, manual pages and changelog
# gzip-compressed without the time stamp that would make two builds differ. `cmake --install`
# leaves them as built, which suits a developer's prefix.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

# A package is of an optimised build without the sanitizers' run-time checks, which would make
# the installed program slow and ask for libraries the package does not name.
if(NOT CPACK_NOTEWRIGHT_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   OR CPACK_NOTEWRIGHT_SANITIZED)
  message(FATAL_ERROR "A package is made from a build configured with "
                      "-DCMAKE_BUILD_TYPE=RelWithDebInfo (or Release) and without the sanitizers; "
                      "this one is '${CPACK_NOTEWRIGHT_BUILD_TYPE}'"
                      "${CPACK_NOTEWRIGHT_SANITIZED}")
endif()

# Every ELF file, wherever it is installed: the targets and the stand-ins copied from one of them.
file(GLOB_RECURSE candidates ${staged}/*)
set(programs "")
foreach(candidate ${candidates})
  file(READ ${candidate} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND programs ${candidate})
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "No program under ${staged}")
endif()
foreach(program ${programs})
  execute_process(
    COMMAND ${CPACK_NOTEWRIGHT_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE documents ${staged}/*/share/man/man*/*.[1-9]
     ${staged}/*/share/doc/notewright/changelog)
if(NOT documents)
  message(FATAL_ERROR "No manual page or changelog under ${staged}")
endif()
foreach(document ${documents})
  execute_process(COMMAND gzip -9nf ${document} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
