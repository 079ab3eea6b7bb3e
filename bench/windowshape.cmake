# The dial window's shape cut from its bitmap.
tolvex_bench(bench_windowshape ${CMAKE_CURRENT_SOURCE_DIR}/imaging/windowshape_bench.cpp)
