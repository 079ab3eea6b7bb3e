# Pages built by keyword: a page shaped like the clock's settings page made and laid out at
# 580 x 640 on the headless back end; with its lists, drop lists, text boxes and text view
# also laid out again, painted whole with flicker-free painting off and on, and one text box
# repainted as it takes the hover.
tolvex_bench(bench_pages ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/pages_bench.cpp)
