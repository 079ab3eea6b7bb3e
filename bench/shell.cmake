# A second start beside a running first one, and a request handed from one instance to another.
tolvex_bench(bench_instances ${CMAKE_CURRENT_SOURCE_DIR}/shell/instances_bench.cpp)
target_compile_definitions(bench_instances PRIVATE TOLVEX_PROGRAM="${CMAKE_BINARY_DIR}/tolvex")
