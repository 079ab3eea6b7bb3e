# A page shaped like the clock's settings page with its text controls, drop lists and lists,
# built by keywords at 580 x 640: layout, full repaints with flicker-free painting off and on,
# and the repaint of one control that takes the hover.
tolvex_bench(bench_settingspage ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/settingspage_bench.cpp)
