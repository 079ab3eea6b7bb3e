# The record archive: building and walking 10,000 records of 100 MB in all, and the CRC-32
# beside zlib's.
tolvex_bench(bench_shell ${CMAKE_CURRENT_SOURCE_DIR}/shell/archive_bench.cpp)
