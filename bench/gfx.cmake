# The canvas's hot paths beside cairo's image surfaces; cairo is used only here, as a yardstick.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
tolvex_bench(bench_gfx ${CMAKE_CURRENT_SOURCE_DIR}/gfx/canvas_bench.cpp LIBS PkgConfig::CAIRO)
