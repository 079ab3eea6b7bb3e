# Sound formats: conversion and text audio of 60 s of CD-quality sound, with sox's resampler
# on the same data as the yardstick.
tolvex_bench(bench_audio ${CMAKE_CURRENT_SOURCE_DIR}/audio/formats_bench.cpp)
