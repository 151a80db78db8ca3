#include "document/IniFile.h"
#include "TestHome.h"

#include "common/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

} // namespace

TEST(IniFile, NewKeysGoDirectlyUnderTheHeader)
{
    CIniFile ini;
    ini.WriteString("ShowWindow", "ImagePath", "/img");
    ini.WriteString("ShowWindow", "HTMLPath", "/html");
    ini.WriteString("ShowWindow", "Group", "Home");
    EXPECT_EQ(ini.m_lines, Lines({"[ShowWindow]", "Group = Home", "HTMLPath = /html", "ImagePath = /img"}));

    // Replacing keeps the place and the order of the others.
    ini.WriteString("ShowWindow", "HTMLPath", "/x");
    EXPECT_EQ(ini.m_lines, Lines({"[ShowWindow]", "Group = Home", "HTMLPath = /x", "ImagePath = /img"}));
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
}

TEST(IniFile, KeysAreFoundOnlyInTheirSectionAndOnlyInExactForm)
{
    CIniFile ini;
    ini.m_lines = Lines({"[A]", "MaxTimebar=60", "Other = 1", "[B]", "MaxTimebar = 30", "[]", "Empty = "});
    int v = -5;
    EXPECT_FALSE(ini.GetInt("A", "MaxTimebar", v)); // no blanks around "="
    EXPECT_EQ(v, -5);                                // left unchanged
    EXPECT_TRUE(ini.GetInt("B", "MaxTimebar", v));
    EXPECT_EQ(v, 30);
    EXPECT_FALSE(ini.GetInt("C", "MaxTimebar", v));
    std::string s = "unchanged";
    EXPECT_FALSE(ini.GetString("A", "maxtimebar", s)); // case-sensitive
    // "[]" is not a header (two characters), so the key belongs to [B].
    EXPECT_TRUE(ini.GetString("B", "Empty", s));
    EXPECT_EQ(s, "");
}

TEST(IniFile, NumbersConvertAsTheCLibraryDoes)
{
    CIniFile ini;
    ini.WriteDouble("VesperPanorama", "Distortion", 0.927);
    EXPECT_EQ(ini.m_lines[1], "Distortion = 0.927000");
    double d = 0;
    EXPECT_TRUE(ini.GetDouble("VesperPanorama", "Distortion", d));
    EXPECT_DOUBLE_EQ(d, 0.927);
    // A large value is written whole, not cut to a buffer.
    ini.WriteDouble("VesperPanorama", "Distortion", 1e100);
    EXPECT_TRUE(ini.GetDouble("VesperPanorama", "Distortion", d));
    EXPECT_DOUBLE_EQ(d, 1e100);

    ini.m_lines = Lines({"[S]", "A =   42abc", "B = x"});
    int a = 0, b = 7;
    EXPECT_TRUE(ini.GetInt("S", "A", a));
    EXPECT_TRUE(ini.GetInt("S", "B", b));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 0);
}

TEST(IniFile, FileRoundTripWithCrLfAndLongLines)
{
    TestHome home;
    const std::string path = home.dir() + "t.ini";
    std::string longLine(2100, 'x');
    ASSERT_TRUE(vesper::WriteFileBytes(path, "[S]\r\nK = v\r\n" + longLine + "\nbad line\r\n"));
    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    // 2100 characters: 1023 + 1023 + 54.
    ASSERT_EQ(ini.m_lines.size(), 6u);
    EXPECT_EQ(ini.m_lines[2].size(), 1023u);
    EXPECT_EQ(ini.m_lines[4].size(), 54u);
    EXPECT_EQ(ini.m_lines[5], "bad line");

    // A line feed right after a cut ends that line: no empty line appears,
    // so reading and writing back leaves the file as it was.
    struct Row { size_t length; size_t lines; } rows[] = {{1022, 1}, {1023, 1}, {1024, 2}, {2046, 2}};
    for (const Row& r : rows) {
        ASSERT_TRUE(vesper::WriteFileBytes(path, std::string(r.length, 'y') + "\r\nK = v\r\n"));
        CIniFile once;
        once.Load(path);
        EXPECT_EQ(once.m_lines.size(), r.lines + 1) << r.length;
        EXPECT_EQ(once.m_lines.back(), "K = v") << r.length;
        ASSERT_TRUE(once.Save(path));
        CIniFile twice;
        twice.Load(path);
        EXPECT_EQ(twice.m_lines, once.m_lines) << r.length;
    }

    ini.m_lines = Lines({"[S]", "K = v", "junk"});
    ASSERT_TRUE(ini.Save(path));
    std::string bytes;
    ASSERT_TRUE(vesper::ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "[S]\r\nK = v\r\njunk\r\n");

    CIniFile missing;
    EXPECT_TRUE(missing.Load(home.dir() + "nope.ini"));
    EXPECT_TRUE(missing.m_lines.empty());
    EXPECT_FALSE(missing.Save(home.dir() + "no/such/dir.ini"));
}

// Saving replaces the file whole: its mode and a link to it survive, and a
// save that cannot finish leaves the old contents and no stray files.
TEST(IniFile, SaveReplacesTheFileWhole)
{
    TestHome home;
    const std::string path = home.dir() + "Category.ini";
    CIniFile ini;
    ini.m_lines = Lines({"[A-B]", "Passwd = x"});
    ASSERT_TRUE(ini.Save(path, 0600));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Saved again without a mode: the file keeps its own.
    ini.WriteString("A-B", "Userid", "bob");
    ASSERT_TRUE(ini.Save(path));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Through a link: the target changes, the link stays a link.
    const std::string link = home.dir() + "link.ini";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ini.WriteString("A-B", "Userid", "ann");
    ASSERT_TRUE(ini.Save(link));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    CIniFile back;
    back.Load(path);
    EXPECT_EQ(back.m_lines, ini.m_lines);

    // A folder in the file's place cannot be replaced: false, and nothing
    // is left beside it.
    const std::string blocked = home.dir() + "blocked.ini";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    EXPECT_FALSE(ini.Save(blocked));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.dir()))
        entries += !e.path().filename().string().empty();
    EXPECT_EQ(entries, 3u); // Category.ini, link.ini, blocked.ini
}

TEST(IniFile, RemoveKeyOnlyInItsSection)
{
    CIniFile ini;
    ini.m_lines = Lines({"[A]", "K = 1", "[B]", "K = 2", "L = 3"});
    EXPECT_TRUE(ini.RemoveKey("B", "K"));
    EXPECT_FALSE(ini.RemoveKey("B", "K"));
    EXPECT_FALSE(ini.RemoveKey("C", "K"));
    EXPECT_EQ(ini.m_lines, Lines({"[A]", "K = 1", "[B]", "L = 3"}));
}
