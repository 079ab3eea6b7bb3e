# The tolvex executable at rest: CPU time and wake-ups a second of the running program.
tolvex_bench(bench_atrest ${CMAKE_CURRENT_SOURCE_DIR}/program/atrest_bench.cpp)
if(TARGET tolvex)
    add_dependencies(bench_atrest tolvex)
    target_compile_definitions(bench_atrest PRIVATE TOLVEX_EXECUTABLE="$<TARGET_FILE:tolvex>")
endif()
