# The GIF codec against giflib on one generated picture.
find_package(GIF REQUIRED)
tolvex_bench(bench_gif ${CMAKE_CURRENT_SOURCE_DIR}/gif/gif_bench.cpp LIBS GIF::GIF)
