// Unpack mode ("/pay"): a copy of the program named qvd turns the payload file qvd.pay beside
// it into a full program copy, tolvex.exe, that carries the payload enciphered under the pack
// key, and starts that copy.
#pragma once

namespace tolvex {

// Stops the program (fatalstop) when it does not run under the name qvd; reports every other
// failure in the error box and returns.
void unpackprogram();

} // namespace tolvex
