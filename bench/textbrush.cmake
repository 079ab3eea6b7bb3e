# The text-brush editor: one rendering of the default brush, as a form tick does after a change.
tolvex_bench(bench_textbrush ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/textbrush_bench.cpp)
