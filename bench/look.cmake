# The look: a caption's width from the UI font map, and one appearance load with unchanged
# fonts (the temporary "arial" map measured each time).
tolvex_bench(bench_look ${CMAKE_CURRENT_SOURCE_DIR}/look/look_bench.cpp)
