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

namespace tolvex::builtinkeys {

#ifdef TOLVEX_CIPHER_FILLER
inline constexpr const char* cipherfiller = TOLVEX_CIPHER_FILLER;
#else
// The password cipher's filler: a password shorter than 2 bytes is extended with it.
inline constexpr const char* cipherfiller = "P7wumeBferqit";
#endif

#ifdef TOLVEX_PACK_KEY
inline constexpr const char* packkey = TOLVEX_PACK_KEY;
#else
// The 14-byte key of the "pay:" content appended to a copy of the executable: five digits,
// one byte above 0x7F, seven digits, one control byte. The clock data build uses the same one.
inline constexpr const char packkeybytes[] = "40718\xB3" "2659301\x07";
inline constexpr const char* packkey = packkeybytes;
#endif

} // namespace tolvex::builtinkeys

namespace tolvex::builtinkeys {

#ifdef TOLVEX_CARD_KEY
inline constexpr const char* cardkey = TOLVEX_CARD_KEY;
#else
// The electronic card's key: 57 characters on two lines. A card program plays without asking,
// so this key packs a card; it does not keep it secret. Cards read only under the same key.
inline constexpr const char* cardkey = "Tolvex card 4b7Qe9-xZ2mW8rKd\r\nhT5v-Lp3Ns6uYj1cAf0gRo7iEwq";
#endif

} // namespace tolvex::builtinkeys
