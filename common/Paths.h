#pragma once
// Folders the system addresses everything by, and the small string rules of
// file names. Folders always carry a trailing "/" and are joined to file
// names by plain concatenation.

#include <string>

namespace vesper {

// The program directory: $VESPER_HOME when set, else the folder of the
// running executable; SetProgramDir overrides both (vesper-cli --home).
std::string ProgramDir();
void SetProgramDir(const std::string& dir);

// The private temporary folder: system temp + "vesper-" + user + "/".
// Created (mode 0700) on first use.
std::string TempDir();

// "dir" -> "dir/"; "" stays "".
std::string WithTrailingSlash(const std::string& dir);

// True when the last characters of `name` equal `ending`, ignoring ASCII case.
bool HasEndingNoCase(const std::string& name, const std::string& ending);

// ASCII upper/lower case copies.
std::string ToUpperAscii(std::string s);
std::string ToLowerAscii(std::string s);

bool FileExists(const std::string& path);
bool DirExists(const std::string& path);

// Splits "/a/b/c.gif" into "/a/b/" and "c.gif".
void SplitPath(const std::string& path, std::string& dir, std::string& file);

} // namespace vesper
