# The tolvex executable at rest: CPU time and wake-ups a second of the running program.
tolvex_bench(bench_atrest ${CMAKE_CURRENT_SOURCE_DIR}/program/atrest_bench.cpp)
if(TARGET tolvexpacked)
    add_dependencies(bench_atrest tolvexpacked)
    target_compile_definitions(bench_atrest PRIVATE TOLVEX_EXECUTABLE="${CMAKE_BINARY_DIR}/tolvex")
endif()

# The floor of waking every 50 ms, measured beside the clock by bench/program/clockidle.sh.
add_executable(wakefloor ${CMAKE_CURRENT_SOURCE_DIR}/program/wakefloor.cpp)
target_compile_options(wakefloor PRIVATE ${TOLVEX_WARNINGS})
