/*
 * Holds an INI file as a vector of lines and edits it in place, so lines it does not touch,
 * comments included, survive a Load and Save round trip. A key is found by the exact text "key = "
 * between its section header and the next header. Writers add a missing section at the end and a
 * missing key right after its header. Save writes the lines back in text mode through an atomic
 * replace.
 */
#include "document/IniFile.h"

#include "common/Paths.h"
#include "common/TextFile.h"

#include <cstdio>
#include <cstdlib>

bool CIniFile::Load(const std::string& path)
{
    m_lines.clear();
    std::string bytes;
    if (!vesper::ReadFileBytes(path, bytes))
        return true;
    std::string text = vesper::FromCrLf(bytes);
    // Like fgets with a 1024-byte buffer: a line feed ends a line, and
    // 1023 characters without one make a line of their own. A line feed
    // right after such a cut ends that same line: a line of exactly 1023
    // characters stays one line, and a long line does not gain an empty
    // line each time the file is read and written back.
    std::string line;
    bool pending = false;
    bool justCut = false;
    for (char c : text) {
        if (c == '\n') {
            if (!justCut)
                m_lines.push_back(line);
            line.clear();
            pending = false;
            justCut = false;
            continue;
        }
        justCut = false;
        line += c;
        pending = true;
        // With the cut at kMaxLine characters, kMaxLine characters followed by a line feed give
        // one line. kMaxLine plus 5 characters give two lines, the second of them 5 characters
        // long.
        if (line.size() == kMaxLine) {
            m_lines.push_back(line);
            line.clear();
            pending = false;
            justCut = true;
        }
    }
    // Keeps a last line that has no line feed; a trailing line feed adds no empty line.
    if (pending)
        m_lines.push_back(line);
    return true;
}

bool CIniFile::Save(const std::string& path, unsigned mode) const
{
    std::string text;
    for (const std::string& l : m_lines) {
        text += l;
        text += '\n';
    }
    return vesper::WriteTextFileAtomic(path, text, mode);
}

bool CIniFile::IsSectionHeader(const std::string& line)
{
    // Requires more than two characters, so "[]" is not a header.
    return line.size() > 2 && line.front() == '[' && line.back() == ']';
}

int CIniFile::FindSection(const std::string& name) const
{
    const std::string header = "[" + name + "]";
    // Exact, case-sensitive match of the whole line; if the section appears twice, the first one
    // wins.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i] == header)
            return static_cast<int>(i);
    return -1;
}

int CIniFile::AddSection(const std::string& name)
{
    int at = FindSection(name);
    if (at >= 0)
        return at;
    m_lines.push_back("[" + name + "]");
    return static_cast<int>(m_lines.size()) - 1;
}

int CIniFile::FindKey(int start, const std::string& key, std::string& value) const
{
    const std::string prefix = key + " = ";
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < m_lines.size(); ++i) {
        const std::string& l = m_lines[i];
        // Stops at the next header, so a key is only seen inside its own section.
        if (IsSectionHeader(l))
            return -1;
        if (l.compare(0, prefix.size(), prefix) == 0) {
            value = l.substr(prefix.size());
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CIniFile::GetString(const std::string& section, const std::string& key, std::string& value) const
{
    int header = FindSection(section);
    if (header < 0)
        return false;
    std::string found;
    // value is left untouched when the section or the key is missing.
    if (FindKey(header + 1, key, found) < 1)
        return false;
    value = found;
    return true;
}

bool CIniFile::GetInt(const std::string& section, const std::string& key, int& value) const
{
    std::string s;
    if (!GetString(section, key, s))
        return false;
    // atoi gives 0 for text that is not a number, and the call still returns true.
    value = std::atoi(s.c_str());
    return true;
}

bool CIniFile::GetDouble(const std::string& section, const std::string& key, double& value) const
{
    std::string s;
    if (!GetString(section, key, s))
        return false;
    value = std::atof(s.c_str());
    return true;
}

bool CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (section.empty())
        return false;
    int header = AddSection(section);
    std::string line = key + " = " + value;
    std::string old;
    int at = FindKey(header + 1, key, old);
    if (at >= 0)
        m_lines[static_cast<size_t>(at)] = line;
    else
        m_lines.insert(m_lines.begin() + header + 1, line);
    return true;
}

bool CIniFile::WriteInt(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool CIniFile::WriteDouble(const std::string& section, const std::string& key, double value)
{
    // "%f" of a large value is long: size the text instead of cutting it.
    int n = std::snprintf(nullptr, 0, "%f", value);
    // For 1.5, n is 8 ("1.500000"); the buffer size of n + 1 covers the terminating NUL that the
    // string already reserves.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, "%f", value);
    return WriteString(section, key, text);
}

bool CIniFile::RemoveKey(const std::string& section, const std::string& key)
{
    int header = FindSection(section);
    std::string old;
    int at = header < 0 ? -1 : FindKey(header + 1, key, old);
    if (at < 0)
        return false;
    // Only the first matching line in the section is removed.
    m_lines.erase(m_lines.begin() + at);
    return true;
}

std::string VesperIniPath() { return vesper::ProgramDir() + "Vesper.ini"; }
std::string CategoryIniPath() { return vesper::ProgramDir() + "Category.ini"; }
