# SPDX-License-Identifier: GPL-3.0-or-later
# Adds to a type folder of 100,000 cheat files beside the writes and the readdir pass they need
# (bench/collection.cpp).
add_executable(collection_bench ${CMAKE_CURRENT_LIST_DIR}/collection.cpp)
set_target_properties(collection_bench PROPERTIES OUTPUT_NAME collection)
target_link_libraries(collection_bench PRIVATE cheat_library benchmark::benchmark)
