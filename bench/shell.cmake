# The record archive: building and walking 10,000 records of 100 MB in all, and the CRC-32
# beside zlib's.
tolvex_bench(bench_shell ${CMAKE_CURRENT_SOURCE_DIR}/shell/archive_bench.cpp)
# A second start beside a running first one, and a request handed from one instance to another.
tolvex_bench(bench_instances ${CMAKE_CURRENT_SOURCE_DIR}/shell/instances_bench.cpp)
target_compile_definitions(bench_instances PRIVATE TOLVEX_PROGRAM="${CMAKE_BINARY_DIR}/tolvex")
# One frame of the animated program icon applied to five windows and a docked tray icon on X.
tolvex_bench(bench_trayicon ${CMAKE_CURRENT_SOURCE_DIR}/shell/trayicon_bench.cpp)
