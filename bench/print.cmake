# Printing one A4 page at 300 dpi to a private scheduler, beside its own client lp.
tolvex_bench(bench_print ${CMAKE_CURRENT_SOURCE_DIR}/print/printimage_bench.cpp)
target_include_directories(bench_print PRIVATE ${CMAKE_SOURCE_DIR})
