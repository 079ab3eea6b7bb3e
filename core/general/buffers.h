// Growing text buffers: a string used up to a separate used length, grown in large steps
// so that appending piece by piece copies rarely. An empty text finishes the buffer by
// cutting it to its used length. A failure answers false and leaves the used length alone.
#pragma once

#include <string>

namespace tolvex {

constexpr int bufferstep = 1024000;

bool bufferappendstepref(int& used, int step, std::string& buffer, const std::string& text);
bool bufferappendstep(int& used, int step, std::string& buffer, const std::string& text);
bool bufferappend(int& used, std::string& buffer, const std::string& text);
bool bufferappendref(int& used, std::string& buffer, const std::string& text);
// As bufferappendstepref, keeping the used length within limit when limit is 0 or more:
// only the leading bytes that fit are appended.
bool bufferappendcapref(int& used, int step, int limit, std::string& buffer, const std::string& text);
bool bufferappendcap(int& used, int step, int limit, std::string& buffer, const std::string& text);

} // namespace tolvex
