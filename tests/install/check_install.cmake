# Installs the build in BUILD_DIR under PREFIX and checks what a user gets:
# a pctdiff that runs, its analyse command, and a manual page that man renders without warnings.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})")
endif()

set(program ${PREFIX}/bin/pctdiff)
set(page ${PREFIX}/share/man/man1/pctdiff.1)
foreach(path IN ITEMS ${program} ${page})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND ${program} --help RESULT_VARIABLE status OUTPUT_VARIABLE usage)
if(NOT status EQUAL 0 OR NOT usage MATCHES "usage: pctdiff")
  message(FATAL_ERROR "the installed pctdiff --help gave status ${status}: ${usage}")
endif()
# `pctdiff analyse` runs the program installed beside pctdiff.
execute_process(COMMAND ${program} analyse --help RESULT_VARIABLE status OUTPUT_VARIABLE usage)
if(NOT status EQUAL 0 OR NOT usage MATCHES "Usage: pctdiff analyse")
  message(FATAL_ERROR "the installed pctdiff analyse --help gave status ${status}: ${usage}")
endif()

file(READ ${page} source)
if(source MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "the installed manual page holds an unreplaced ${CMAKE_MATCH_0}")
endif()
find_program(man man)
if(man)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${man} --warnings -l ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l ${page} gave status ${status}: ${warnings}")
  endif()
  foreach(section IN ITEMS "THE DIALOGUE" "DATA FILE" "ANALYSE" "EXIT STATUS")
    if(NOT text MATCHES "\n${section}\n")
      message(FATAL_ERROR "the manual page has no section ${section}")
    endif()
  endforeach()
endif()
