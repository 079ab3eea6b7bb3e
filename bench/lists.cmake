# Line lists: the repaint of a 30-row list after a one-row cursor move and after a page scroll,
# with 100 and with 100,000 computed lines, on the headless back end.
tolvex_bench(bench_lists ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/lists_bench.cpp)
