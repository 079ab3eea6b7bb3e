# Pop-up menus: opening a 15-entry menu up to its first paint into the back buffer.
tolvex_bench(bench_popups ${CMAKE_CURRENT_SOURCE_DIR}/popups/popmenu_bench.cpp)
