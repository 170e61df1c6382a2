# SPDX-License-Identifier: GPL-3.0-or-later
# vantorel-check on 100,000 games per type beside `find FOLDER -type f | wc -l` (bench/check.cpp).
if(TARGET vantorel-check)
    add_executable(check_bench check.cpp)
    set_target_properties(check_bench PROPERTIES OUTPUT_NAME check)
    target_link_libraries(check_bench PRIVATE check_core benchmark::benchmark)
    target_compile_definitions(check_bench PRIVATE
        VANTOREL_CHECK_PROGRAM="$<TARGET_FILE:vantorel-check>"
        VANTOREL_COLLECTION_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/make-check-collection.py")
    add_dependencies(check_bench vantorel-check)
endif()
