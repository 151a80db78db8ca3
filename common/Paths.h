#pragma once
// Folders the system addresses everything by, and the small string rules of
// file names. Folders always carry a trailing "/" and are joined to file
// names by plain concatenation.

#include <string>

namespace vesper {

// The program directory, where the settings, templates, archives and the
// temporary page files are read and written. In this order: the folder given
// to SetProgramDir (vesper-cli --home), $VESPER_HOME, the folder of the
// executable when it is writable and holds "Vesper.ini" (a build tree or a
// portable copy), else, for an installed program, UserProgramDir() seeded
// from the installed share/vesper/ (SeedProgramDir).
std::string ProgramDir();
void SetProgramDir(const std::string& dir);

// The per-user program directory of an installed program:
// $XDG_DATA_HOME/vesper/ when that is an absolute path, else
// $HOME/.local/share/vesper/; "" when no home folder is known.
std::string UserProgramDir();

// Makes `userDir` (and any missing parent) with mode 0700 and copies into it
// every file and folder of `seedDir` that it lacks. Files already there are
// never overwritten, so the user's settings survive every start. False when
// `userDir` cannot be made or a missing file could not be copied.
bool SeedProgramDir(const std::string& seedDir, const std::string& userDir);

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
