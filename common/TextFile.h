#pragma once
// Text files as the system writes them: CR LF line ends on disk, and a CR
// before LF dropped on reading, so pages, fragments and settings files are
// byte for byte what a text-mode writer produced.

#include <string>
#include <vector>

namespace vesper {

// Reads the whole file. False when it cannot be opened.
bool ReadFileBytes(const std::string& path, std::string& out);

// Writes `bytes` as they are (creating or truncating). False on any failure.
// With `mode` other than 0 the file is created with that mode (0600 for
// files that hold passwords).
bool WriteFileBytes(const std::string& path, const std::string& bytes, unsigned mode = 0);

// Writes `bytes` to a new file beside `path` and renames it over `path`
// only when everything is on disk, so a reader (or a crash) never meets a
// half-written file and a failed write keeps the old one. The new file
// gets `mode` when given, else the old file's mode (new files: 0666 less
// the umask). A link is followed: its target is replaced, the link stays.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode = 0);

// "a\nb\n" -> "a\r\nb\r\n" (a text-mode write).
std::string ToCrLf(const std::string& text);

// "a\r\nb" -> "a\nb" (a text-mode read: only a CR directly before LF goes).
std::string FromCrLf(const std::string& bytes);

// Writes `text` in text mode. False on failure.
bool WriteTextFile(const std::string& path, const std::string& text, unsigned mode = 0);
// The same, through WriteFileAtomic.
bool WriteTextFileAtomic(const std::string& path, const std::string& text, unsigned mode = 0);

} // namespace vesper
