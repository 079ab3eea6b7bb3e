# Audio: conversion and text audio of 60 s of CD-quality sound, with sox's resampler on the same
# data as the yardstick; parsing a large Standard MIDI File, one player tick with 16 busy tracks,
# rendering a minute of silence through the synthesiser, and the wave engine's volume and level over a
# second of sound and its idle tick; PC-speaker tunes rendered to tones on the memory output; the
# audio editor's volume and fade over 60 s against sox's, and its waveform over 1,000 columns; one
# recorder tick while it records, and one player feed of a second read from a file.
tolvex_bench(bench_audio ${CMAKE_CURRENT_SOURCE_DIR}/audio/formats_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/audio/midi_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/audio/wave_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/audio/tones_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/audio/audioedit_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/audio/pages_bench.cpp)
target_include_directories(bench_audio PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/midi)
