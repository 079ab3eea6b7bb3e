# Framework windows: whole repaints of a form full of captioned controls, one control's repaint
# and an idle tick, on the headless back end.
tolvex_bench(bench_forms ${CMAKE_CURRENT_SOURCE_DIR}/forms/forms_bench.cpp)
# Input on a framework window: one mouse move over a 200-control page, and an idle own modal
# loop's CPU per second.
tolvex_bench(bench_forminput ${CMAKE_CURRENT_SOURCE_DIR}/forms/forminput_bench.cpp)
