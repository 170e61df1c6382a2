# SPDX-License-Identifier: GPL-3.0-or-later
if(TARGET vantorel_ui)
    add_executable(print_bench ${CMAKE_CURRENT_LIST_DIR}/print.cpp)
    set_target_properties(print_bench PROPERTIES OUTPUT_NAME print)
    target_link_libraries(print_bench PRIVATE vantorel_ui Qt6::Widgets Qt6::PrintSupport benchmark::benchmark)
endif()
