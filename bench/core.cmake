# Core services: the tick clock and one scheduler tick over idle timer slots; data I/O
# packing and base64 of large texts.
tolvex_bench(bench_core ${CMAKE_CURRENT_SOURCE_DIR}/core/timers_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/io_bench.cpp)
