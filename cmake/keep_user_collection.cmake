# SPDX-License-Identifier: GPL-3.0-or-later
# Run first at install time: stops the install before it writes anything when the prefix or the
# sample collection's folder would be the user's own collection, or lie inside it, or hold it
# (a link or an odd XDG_DATA_HOME can make the paths meet), so that an install never writes
# into the collection the user works in. Set VANTOREL_SAMPLE_DESTINATION (relative to the
# prefix) before including it.

# The real path of PATH, whose last levels need not exist yet.
function(vantorel_real_path path out)
    set(rest "")
    while(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        get_filename_component(name "${path}" NAME)
        get_filename_component(parent "${path}" DIRECTORY)
        if(parent STREQUAL path)
            break()
        endif()
        set(rest "/${name}${rest}")
        set(path "${parent}")
    endwhile()
    file(REAL_PATH "${path}" real)
    set(${out} "${real}${rest}" PARENT_SCOPE)
endfunction()

# True when INNER is OUTER or lies below it.
function(vantorel_within inner outer out)
    string(FIND "${inner}/" "${outer}/" at)
    if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

set(data_home "$ENV{XDG_DATA_HOME}")
if(NOT IS_ABSOLUTE "${data_home}")
    set(data_home "$ENV{HOME}/.local/share")
endif()
set(collection "${data_home}/vantorel/collection")
if(NOT "$ENV{HOME}" STREQUAL "" AND IS_DIRECTORY "${collection}")
    file(REAL_PATH "${collection}" collection)
    vantorel_real_path("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" prefix)
    vantorel_real_path("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${VANTOREL_SAMPLE_DESTINATION}" sample)
    vantorel_within("${prefix}" "${collection}" prefix_in_collection)
    vantorel_within("${sample}" "${collection}" sample_in_collection)
    vantorel_within("${collection}" "${sample}" collection_in_sample)
    if(prefix_in_collection OR sample_in_collection OR collection_in_sample)
        message(FATAL_ERROR "Not installing: it would write into your own collection "
            "${collection} (the sample collection goes to ${sample}); choose another prefix.")
    endif()
endif()
