// The synthesiser's functions that the program calls. Every use starts from new_fluid_settings,
// which answers null when the library is missing, so the other failure values are never seen.
#include "platform/sound/synthlibrary.h"

#include "platform/sys/lazylibrary.h"

#include <fluidsynth.h>

#define FORWARD(result, name, params, args, failure) \
    TOLVEX_LAZY_FORWARD(plat::sound::synthlibrary, result, name, params, args, failure)

using fs = fluid_settings_t;
using fy = fluid_synth_t;

FORWARD(fs*, new_fluid_settings, (void), (), nullptr)
FORWARD(void, delete_fluid_settings, (fs * s), (s), )
FORWARD(int, fluid_settings_setint, (fs * s, const char* n, int v), (s, n, v), FLUID_FAILED)
FORWARD(int, fluid_settings_setnum, (fs * s, const char* n, double v), (s, n, v), FLUID_FAILED)
FORWARD(int, fluid_settings_setstr, (fs * s, const char* n, const char* v), (s, n, v), FLUID_FAILED)
FORWARD(fluid_log_function_t, fluid_set_log_function, (int level, fluid_log_function_t f, void* data),
        (level, f, data), nullptr)

FORWARD(fy*, new_fluid_synth, (fs * s), (s), nullptr)
FORWARD(void, delete_fluid_synth, (fy * y), (y), )
FORWARD(fluid_audio_driver_t*, new_fluid_audio_driver, (fs * s, fy* y), (s, y), nullptr)
FORWARD(void, delete_fluid_audio_driver, (fluid_audio_driver_t * d), (d), )
FORWARD(fluid_sfloader_t*, new_fluid_defsfloader, (fs * s), (s), nullptr)
FORWARD(int, fluid_sfloader_set_callbacks,
        (fluid_sfloader_t * l, fluid_sfloader_callback_open_t open, fluid_sfloader_callback_read_t read,
         fluid_sfloader_callback_seek_t seek, fluid_sfloader_callback_tell_t tell,
         fluid_sfloader_callback_close_t close),
        (l, open, read, seek, tell, close), FLUID_FAILED)
FORWARD(void, fluid_synth_add_sfloader, (fy * y, fluid_sfloader_t* l), (y, l), )
FORWARD(int, fluid_synth_sfload, (fy * y, const char* file, int reset), (y, file, reset), FLUID_FAILED)
FORWARD(int, fluid_synth_sfunload, (fy * y, int id, int reset), (y, id, reset), FLUID_FAILED)
FORWARD(void, fluid_synth_set_gain, (fy * y, float gain), (y, gain), )
FORWARD(int, fluid_synth_get_active_voice_count, (fy * y), (y), FLUID_FAILED)
FORWARD(int, fluid_synth_get_internal_bufsize, (fy * y), (y), FLUID_FAILED)
FORWARD(int, fluid_synth_write_s16, (fy * y, int len, void* l, int loff, int lincr, void* r, int roff, int rincr),
        (y, len, l, loff, lincr, r, roff, rincr), FLUID_FAILED)

FORWARD(int, fluid_synth_noteon, (fy * y, int c, int key, int vel), (y, c, key, vel), FLUID_FAILED)
FORWARD(int, fluid_synth_noteoff, (fy * y, int c, int key), (y, c, key), FLUID_FAILED)
FORWARD(int, fluid_synth_cc, (fy * y, int c, int ctrl, int v), (y, c, ctrl, v), FLUID_FAILED)
FORWARD(int, fluid_synth_program_change, (fy * y, int c, int program), (y, c, program), FLUID_FAILED)
FORWARD(int, fluid_synth_bank_select, (fy * y, int c, int bank), (y, c, bank), FLUID_FAILED)
FORWARD(int, fluid_synth_pitch_bend, (fy * y, int c, int v), (y, c, v), FLUID_FAILED)
FORWARD(int, fluid_synth_key_pressure, (fy * y, int c, int key, int v), (y, c, key, v), FLUID_FAILED)
FORWARD(int, fluid_synth_channel_pressure, (fy * y, int c, int v), (y, c, v), FLUID_FAILED)
FORWARD(int, fluid_synth_all_notes_off, (fy * y, int c), (y, c), FLUID_FAILED)
FORWARD(int, fluid_synth_all_sounds_off, (fy * y, int c), (y, c), FLUID_FAILED)
FORWARD(int, fluid_synth_set_channel_type, (fy * y, int c, int type), (y, c, type), FLUID_FAILED)
FORWARD(int, fluid_synth_get_program, (fy * y, int c, int* font, int* bank, int* preset), (y, c, font, bank, preset),
        FLUID_FAILED)
