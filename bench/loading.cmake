# The universal loader against ImageMagick decoding the same files in process.
pkg_check_modules(MAGICKCORE REQUIRED IMPORTED_TARGET MagickCore)
tolvex_bench(bench_loading ${CMAKE_CURRENT_SOURCE_DIR}/loading/loadimage_bench.cpp LIBS PkgConfig::MAGICKCORE)
