// The sealed text block that password-protected content is kept in: a start line that counts
// the base64 block, the block of the ciphertext in lines of 68 characters, and an end line. It
// can sit inside any longer text (a mail, notes around it).
#pragma once

#include <string>

namespace tolvex {

// The most password characters used, and the cipher's round count.
constexpr int sealpasswordlimit = 100;
constexpr int sealrounds = 100;

// The whole sealed text of a ciphertext, every line ended by CR LF.
std::string sealedtext(const std::string& ciphertext);
// Whether some "[" in the first 1,000 characters begins "[Safe]--" (any case).
bool issealed(const std::string& content);
// The base64 lines after the first start line, joined without their line ends, up to an end
// line or the last line; empty without a start line.
std::string sealedblock(const std::string& content);
// The password's middle part of at most the limit's characters.
std::string sealpassword(const std::string& password);

} // namespace tolvex
