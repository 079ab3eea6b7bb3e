# The dial script engine: compiling a hands script and running its five drawing phases, as the
# dial does at every paint.
tolvex_bench(bench_clock ${CMAKE_CURRENT_SOURCE_DIR}/clock/script_bench.cpp)
