# SPDX-License-Identifier: GPL-3.0-or-later
if(TARGET vantorel_ui)
    add_executable(ui_bench ui.cpp)
    set_target_properties(ui_bench PROPERTIES OUTPUT_NAME ui)
    target_link_libraries(ui_bench PRIVATE vantorel_ui Qt6::Test benchmark::benchmark)
endif()
