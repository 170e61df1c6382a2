# SPDX-License-Identifier: GPL-3.0-or-later
if(TARGET vantorel_ui)
    add_executable(ui_bench ui.cpp ui_text_area.cpp)
    set_target_properties(ui_bench PROPERTIES OUTPUT_NAME ui)
    target_link_libraries(ui_bench PRIVATE vantorel_ui Qt6::Test benchmark::benchmark)
    # The list bound as a process of its own, run beside the program's start-up.
    add_executable(list_bound list_bound.cpp)
    target_compile_definitions(ui_bench PRIVATE VANTOREL_LIST_BOUND_PROGRAM="$<TARGET_FILE:list_bound>")
    add_dependencies(ui_bench list_bound)
endif()

# Neighbouring rows of the game list that look alike, on lists of invented long names.
if(TARGET vantorel_ui)
    add_executable(list_rows list_rows.cpp)
    target_link_libraries(list_rows PRIVATE vantorel_ui Qt6::Test)
endif()
