# The password cipher: ZEV4 enciphering and deciphering of a large text.
tolvex_bench(bench_cipher ${CMAKE_CURRENT_SOURCE_DIR}/core/cipher_bench.cpp)
