// The standalone document payload: documents appended to a copy of the program behind a marker,
// as the program part, the marker, the start name, a NUL and a record archive of the files. The
// writer builds the file's bytes; the reader finds the running program's own payload and checks
// it as outside input before anything opens it.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// The 35 printable characters of the marker, built from pieces at run time so the program's own
// bytes never hold it whole: its first occurrence in a file opens the payload.
std::string buildpayloadmarker();

// The running program's payload (process-wide), and whether it was looked for.
extern std::string payloadstartname, payloadcontent;
extern bool payloadlookedfor;
// Reads the program file (data stands in for it when given), finds the first marker and keeps
// the start name (up to the first NUL) and the content (after it); without a NUL the start name
// is empty and the content is everything after the marker. Without a marker both stay empty.
void readownpayload(const std::string& data = "");
// Reads the payload while no content was found yet; whether there is content.
bool hasownpayload();

// The payload's parts of a file's bytes, as the reader takes them; false without a marker.
bool splitpayload(const std::string& data, std::string& startname, std::string& content);
// The bytes of a standalone program: the program part, the marker, the start name, NUL, content.
std::string buildpayloadfile(const std::string& program, const std::string& startname, const std::string& content);

// The content is a whole record archive whose every entry stays inside the folder it opens in
// (no "..", "." or empty steps, no drive, no leading separator); the start name one such name
// or empty. The error: "Data corrupt" for a cut or foreign archive, "Invalid file name" for a
// name that would leave the folder.
bool checkpayload(const std::string& startname, const std::string& content, std::string& error);

// The archive limit of the save menu's content: 303 x 1,024,000 bytes of file data.
constexpr int64_t payloadlimit = int64_t(303) * 1024000;

} // namespace tolvex
