# The HTTP server and client against nginx and curl over loopback: requests a second, CPU per
# request, memory, a crowd of silent clients, and the client's fetch time.
add_executable(serverhost ${CMAKE_CURRENT_SOURCE_DIR}/server/serverhost.cpp)
target_compile_options(serverhost PRIVATE ${TOLVEX_WARNINGS})
target_link_libraries(serverhost PRIVATE tolvex_system)
tolvex_bench(bench_httpserver ${CMAKE_CURRENT_SOURCE_DIR}/server/httpserver_bench.cpp)
add_dependencies(bench_httpserver serverhost)
target_compile_definitions(bench_httpserver PRIVATE TOLVEX_SERVERHOST="$<TARGET_FILE:serverhost>")
