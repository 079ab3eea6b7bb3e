# The filter engine and palette reduction on a photograph-sized picture.
tolvex_bench(bench_filters ${CMAKE_CURRENT_SOURCE_DIR}/imaging/filters_bench.cpp)
