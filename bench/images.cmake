# Framework pictures: a list-row icon drawn through the animated picture.
tolvex_bench(bench_images ${CMAKE_CURRENT_SOURCE_DIR}/toolkit/images_bench.cpp)
