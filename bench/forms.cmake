# Framework windows: whole repaints of a form full of captioned controls, one control's repaint
# and an idle tick, on the headless back end.
tolvex_bench(bench_forms ${CMAKE_CURRENT_SOURCE_DIR}/forms/forms_bench.cpp)
