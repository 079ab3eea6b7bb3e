# The local services map: its page with 5,000 services.
tolvex_bench(bench_servicesmap ${CMAKE_CURRENT_SOURCE_DIR}/tools/servicesmap_bench.cpp)
# The text reference library: a 1 MB document against 1,000 names.
tolvex_bench(bench_textref ${CMAKE_CURRENT_SOURCE_DIR}/tools/textref_bench.cpp)
# The file search engine beside find over 100,000 files.
tolvex_bench(bench_filefinder ${CMAKE_CURRENT_SOURCE_DIR}/tools/filefinder_bench.cpp)
# The print server: storing and printing an A4 job.
tolvex_bench(bench_printserver ${CMAKE_CURRENT_SOURCE_DIR}/tools/printserver_bench.cpp)
# The options and information page's realtime report, each page with 100 sockets and 200
# traffic rows.
tolvex_bench(bench_sysinfo ${CMAKE_CURRENT_SOURCE_DIR}/tools/sysinfo_bench.cpp)
# The image viewer: pan, zoom and decode of an 8,192 x 8,192 JPEG.
tolvex_bench(bench_viewer ${CMAKE_CURRENT_SOURCE_DIR}/tools/viewer_bench.cpp)
# The icon maker: one rebuild of its twelve variants and their page at 256 x 256.
tolvex_bench(bench_icons ${CMAKE_CURRENT_SOURCE_DIR}/tools/icons_bench.cpp)
# The thumbnail grid beside ImageMagick: 300 JPEG pictures of 1,600 x 1,200, loaded, opened from
# the cache, and made into thumbnails by convert.
tolvex_bench(bench_thumbnails ${CMAKE_CURRENT_SOURCE_DIR}/tools/thumbnails_bench.cpp)
