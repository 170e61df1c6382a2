# SPDX-License-Identifier: GPL-3.0-or-later
# The adder that bench/write_safety.py runs side by side and kills (bench/add_names.cpp).
add_executable(add_names add_names.cpp)
target_link_libraries(add_names PRIVATE cheat_library)
