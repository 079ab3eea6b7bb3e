# Pixel primitives on a dial-sized picture.
tolvex_bench(bench_imaging ${CMAKE_CURRENT_SOURCE_DIR}/imaging/pixels_bench.cpp)
# The movie engine's frames and strips.
tolvex_bench(bench_movie ${CMAKE_CURRENT_SOURCE_DIR}/imaging/movie_bench.cpp)
