# The dial script engine: compiling a hands script and running its five drawing phases, as the
# dial does at every paint.
tolvex_bench(bench_clock ${CMAKE_CURRENT_SOURCE_DIR}/clock/script_bench.cpp)
# One full redraw of a 400 x 400 dial with the heap allocations it makes.
tolvex_bench(bench_dial ${CMAKE_CURRENT_SOURCE_DIR}/clock/dial_bench.cpp)
# One tick of the dial while no hand moves (no paint), with its heap allocations.
tolvex_bench(bench_dialtick ${CMAKE_CURRENT_SOURCE_DIR}/clock/dialtick_bench.cpp)
# One second of the settings window's timers at rest (the dial not shown), with its paints and
# heap allocations.
tolvex_bench(bench_settingsrest ${CMAKE_CURRENT_SOURCE_DIR}/clock/settingsrest_bench.cpp)
