// The keys built into the program, as named build settings. A build may override any of them
// (for example -DTOLVEX_SCRAMBLER_KEY=...); texts scrambled under one key read back only under it.
#pragma once

namespace tolvex::builtinkeys {

#ifdef TOLVEX_SCRAMBLER_KEY
inline constexpr const char* scramblerkey = TOLVEX_SCRAMBLER_KEY;
#else
// The text scrambler's fixed key: it scrambles each text's one-time key.
inline constexpr const char* scramblerkey =
    "7x-46-81bvgmN&]w-57318-6480ketumc71e25]8w7e6-]8671]8z1v4702hk71658lwbYVBNKQzf;cyzh47kv4zm8642ztgu";
#endif

#ifdef TOLVEX_BYTESCRAMBLE_KEY
inline constexpr const char* bytescramblekey = TOLVEX_BYTESCRAMBLE_KEY;
#else
// The byte-add scrambler's key when its caller gives none.
inline constexpr const char* bytescramblekey = "472mrwtz85";
#endif

} // namespace tolvex::builtinkeys
