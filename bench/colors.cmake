# Colour swatches and the colour picker: the settings page built with the colour groups, and
# one drag step over the picker's hue field.
tolvex_bench(bench_colors ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/colors_bench.cpp)
