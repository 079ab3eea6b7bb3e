# The tick clock and one scheduler tick over idle timer slots.
tolvex_bench(bench_core ${CMAKE_CURRENT_SOURCE_DIR}/core/timers_bench.cpp)
