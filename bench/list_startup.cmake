# SPDX-License-Identifier: GPL-3.0-or-later
# The program's start-up under X beside the least Qt program that shows the same sorted list
# (bench/x11_list_startup.sh): that floor, built from Qt alone, and the program's display order
# written out, to check that the two list the same rows.
if(TARGET vantorel_ui)
    add_executable(list_window_floor list_window_floor.cpp)
    target_link_libraries(list_window_floor PRIVATE Qt6::Widgets)
    add_executable(list_display_order list_display_order.cpp)
    target_link_libraries(list_display_order PRIVATE cheat_library)
endif()
