# Printing one A4 page at 300 dpi to a private scheduler, beside its own client lp.
tolvex_bench(bench_print ${CMAKE_CURRENT_SOURCE_DIR}/print/printimage_bench.cpp)
target_include_directories(bench_print PRIVATE ${CMAKE_SOURCE_DIR})

# One step of a folder print run onto a PDF queue of a private scheduler, beside lp.
tolvex_bench(bench_printstep ${CMAKE_CURRENT_SOURCE_DIR}/print/printstep_bench.cpp)
target_include_directories(bench_printstep PRIVATE ${CMAKE_SOURCE_DIR})
