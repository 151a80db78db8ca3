#pragma once
// The program's own line-based INI reader and writer for "Vesper.ini" and
// "Category.ini". A section header is a line longer than two characters
// that starts with "[" and ends with "]"; a key line begins with exactly
// key + " = ". Names compare case-sensitively; anything else on a line is
// kept and written back untouched.

#include <string>
#include <vector>

class CIniFile {
public:
    std::string m_path;               // kept for callers; files are named per call
    std::vector<std::string> m_lines; // without line ends

    // Empties the lines and reads the file (text mode, lines of at most
    // 1023 characters). A missing file leaves no lines; always true.
    bool Load(const std::string& path);

    // Writes every line followed by CR LF. False when the file cannot be
    // written (the caller reports it). `mode` other than 0 sets the file's
    // permissions ("Category.ini" holds passwords: 0600). The file is
    // replaced whole: a failed save leaves the old one as it was.
    bool Save(const std::string& path, unsigned mode = 0) const;

    int FindSection(const std::string& name) const;
    int AddSection(const std::string& name);
    int FindKey(int start, const std::string& key, std::string& value) const;

    bool GetString(const std::string& section, const std::string& key, std::string& value) const;
    bool GetInt(const std::string& section, const std::string& key, int& value) const;
    bool GetDouble(const std::string& section, const std::string& key, double& value) const;

    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    bool WriteDouble(const std::string& section, const std::string& key, double value);
    // Takes the key's line out of the section; false when there is none.
    bool RemoveKey(const std::string& section, const std::string& key);

    static bool IsSectionHeader(const std::string& line);

    // Longest line kept whole on reading; longer ones are split.
    static constexpr size_t kMaxLine = 1023;
};

// "Vesper.Ini" and "Vesper.ini" must name the same file: the settings file
// is always opened under this one spelling.
std::string VesperIniPath();   // ProgramDir() + "Vesper.ini"
std::string CategoryIniPath(); // ProgramDir() + "Category.ini"
