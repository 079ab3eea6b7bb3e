# The markup parser on one generated page beside libxml2's HTML parser in process (recovering),
# and the hostile pages at 1 MB and 2 MB, whose times should grow in proportion.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
tolvex_bench(bench_pageviewer ${CMAKE_CURRENT_SOURCE_DIR}/pageviewer/parser_bench.cpp LIBS PkgConfig::LIBXML2)
