# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack between its install into a staging folder and the packing: strips every ELF
# file as Debian's own tools do, symbols and the compiler's .comment and .note sections.
if(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    message(FATAL_ERROR "strip.cmake: no staging folder (run it through CPack)")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(stripped 0)
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND strip --strip-all --remove-section=.comment --remove-section=.note "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR stripped "${stripped} + 1")
    endif()
endforeach()
message(STATUS "strip.cmake: stripped ${stripped} programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
