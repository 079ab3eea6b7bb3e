// The program's own password cipher ("ZEV Encryption") in its two self-describing formats,
// ZEV3 and ZEV4, with the text, file and batch wrappers around it. Files written by one build
// must be read by another, so every byte of the formats is fixed.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/objectex.h"

namespace tolvex {

class ttbt : public tobjectex {
public:
    ttbt();
    ~ttbt() override;

    void setpassword(const std::string& password);
    void setrounds(int rounds); // clamped to 2..1000
    int rounds() const { return rounds_; }
    // Derives both keys when they are stale; true when they are usable.
    bool derivekeys();

    bool encrypttbt3(const std::string& source, std::string& result, std::string& error);
    bool encrypttbt4(std::string& text, std::string& error);
    bool encrypttbt4copy(std::string& text, std::string& result, std::string& error);
    // A failed decipher leaves the text as it was.
    bool decrypt(std::string& text, std::string& error);
    bool decryptcopy(std::string& text, std::string& result, std::string& error);

    // One mixing step of the key string k in place (false when k is shorter than 2 bytes);
    // mode 1 then adds k to the block, mode 2 subtracts it (false for a block longer than k).
    static bool mix(std::string& k, std::string* block = nullptr, int mode = 0);
    static int32_t checksum(const std::string& text);
    // The key grown from a seed (at least 2 bytes): 1000 bytes; false when a mixing fails.
    static bool expandkey(const std::string& seed, std::string& key);

private:
    bool encipher(std::string& data, int s, bool zev4, std::string& header, std::string& error);
    std::string randomseed() const;

    std::string password_;
    std::string keyb_;
    std::string keya_;
    bool stale_ = true;
    int32_t rounds_ = 1000;
};

// Text wrappers: mode 1 enciphers, mode 0 deciphers; another mode answers false.
bool zev3crypttext(const std::string& password, std::string& text, std::string& result, std::string& error, int mode);
bool zev3cryptinplace(const std::string& password, std::string& text, std::string& error, int mode);
bool tbtcrypt(const std::string& password, std::string& text, std::string& result, std::string& error, int rounds,
              int mode, bool inplace);
bool tbtcrypttext(const std::string& password, std::string text, std::string& result, std::string& error, int rounds,
                  int mode);
bool tbtcryptinplace(const std::string& password, std::string& text, std::string& error, int rounds, int mode);

// Enciphers a file in place and adds the extension "secure", or the reverse.
bool tbtcryptfile(const std::string& password, const std::string& filename, std::string& error, int rounds, int mode,
                  bool showstatus);
// Each line of the list through tbtcryptfile; the report holds "html" (any case) for an HTML
// report, anything else for plain lines.
bool tbtcryptfiles(tobjectex* owner, std::string password, const std::string& filelist, std::string& report,
                   std::string& error, int rounds, int mode, bool showprogress);
bool tbtcryptfilesdefault(tobjectex* owner, const std::string& password, const std::string& filelist,
                          std::string& report, std::string& error, int mode, bool showprogress);

// The path itself when nothing of that name exists, else the first free "Copy N__name".
std::string freecopyname(const std::string& path);

} // namespace tolvex
