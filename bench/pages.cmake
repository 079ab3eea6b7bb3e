# Pages built by keyword: a page shaped like the clock's settings page made and laid out at
# 580 x 640 on the headless back end.
tolvex_bench(bench_pages ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/pages_bench.cpp)
