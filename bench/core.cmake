# Data I/O: packing and base64 of large texts.
tolvex_bench(bench_core ${CMAKE_CURRENT_SOURCE_DIR}/core/io_bench.cpp)
