// `vesper-cli page PROJECT.vsr` end to end, in a program directory of its own.

#include "PageTestSupport.h"

#include "document/ProjectFile.h"

#include <sys/wait.h>

using namespace pagetest;
using namespace vesper;

namespace {

// Result of one run: status stays -1 when the command cannot be started or the child did not exit
// normally; out is its standard output, and err is its standard error read back from a file.
struct CliRun {
    int status = -1;
    std::string out, err;
};

class CliPageTest : public ProgramDirTest {
protected:
    // Copies the shipped slide-show template into the program directory, because the command joins
    // that template with the fragment and the first test compares the page against these exact
    // bytes.
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        std::string sam;
        ASSERT_TRUE(ReadFileBytes(std::string(VESPER_TEMPLATE_DIR) + "/showwindow.sam", sam));
        ASSERT_TRUE(WriteFileBytes(m_dir + "showwindow.sam", sam));
    }

    // The section text is pasted straight in front of MaxTimebar, so every line the caller passes
    // must end in a newline. MaxTimebar = 60 is the value that the slider at 70 becomes in the
    // endtime1 check below.
    void Settings(const std::string& showWindowSection)
    {
        ASSERT_TRUE(WriteTextFile(m_dir + "Vesper.ini",
                                  "[INFORMATION]\nPackage = com.x.\n[ShowWindow]\n" +
                                      showWindowSection + "MaxTimebar = 60\nMinTimebar = 1\n"));
    }

    std::string SaveProject(CVesperAuthorDoc& doc, const std::string& name = "p.vsr")
    {
        EXPECT_TRUE(WriteFileBytes(m_dir + name, WriteProjectBytes(doc)));
        return m_dir + name;
    }

    CliRun Cli(const std::string& args)
    {
        CliRun r;
        // Each path is wrapped in single quotes for the shell. Standard error goes to a file in
        // the program directory because popen captures only standard output.
        const std::string cmd = std::string("'") + VESPER_CLI + "' --home '" + m_dir + "' " + args +
                                " 2>'" + m_dir + "stderr.txt'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int st = pclose(p);
        // A run ended by a signal reports -1, so it can never match an expected 0, 1 or 2.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        ReadFileBytes(m_dir + "stderr.txt", r.err);
        return r;
    }
};

TEST_F(CliPageTest, WritesFragmentAndPageAndPrintsThePagePath)
{
    Settings("HTMLName = show.html\nImagePath = /show/images\n");
    auto doc = MakeDoc(SlideShow);
    doc->m_showText = 1;
    doc->m_page.imageName = "walk";
    AddEntry(*doc, "walk1.gif", 5, "Hi", "", 1);  // pictures that do not exist
    AddEntry(*doc, "walk2.gif", 70, "", "", 0);   // brought into the time range
    const std::string project = SaveProject(*doc);

    const CliRun r = Cli("page '" + project + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    // Standard output holds only the page path: the program directory followed by HTMLName from
    // the settings, then one line feed.
    EXPECT_EQ(r.out, m_dir + "show.html\n");
    // Each missing picture is reported as opening reports it; the page is
    // written all the same.
    EXPECT_EQ(r.err, "The selected file path is invalid.\nThe selected file path is invalid.\n");

    const std::string fragment = ReadBytes("showwindow.tmp");
    const std::string text = FromCrLf(fragment);
    // The fragment starts with the applet tag. The package com.x. with no sound in the project
    // gives the code com.x.vslide.class.
    EXPECT_EQ(text.rfind("<applet code=\"com.x.vslide.class\"", 0), 0u) << text;
    EXPECT_TRUE(HasLine(text, "<param name=\"path\" value=\"/show/images\">"));
    EXPECT_TRUE(HasLine(text, "<param name=\"endtime0\" value=\"5\">"));
    EXPECT_TRUE(HasLine(text, "<param name=\"endtime1\" value=\"60\">"));
    EXPECT_TRUE(HasLine(text, "<param name=\"text0\" value=\"Hi\">"));
    EXPECT_NE(fragment.find("\r\n"), std::string::npos);

    const std::string sam = ReadBytes("showwindow.sam");
    // The page is the template converted to CR LF with three more CR LF line ends, then the
    // fragment bytes exactly as they were written.
    EXPECT_EQ(ReadBytes("show.html"), ToCrLf(FromCrLf(sam) + "\n\n\n") + fragment);
}

TEST_F(CliPageTest, FailuresAndUsage)
{
    Settings("HTMLName = show.html\n");
    auto empty = MakeDoc(SlideShow);
    const std::string emptyProject = SaveProject(*empty);
    CliRun r = Cli("page '" + emptyProject + "'");
    // A project without entries fails with status 1 and the same text that RefreshHtmlText prompts
    // with. It prints no path and writes no page.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "You have no file selected.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(FileExists(m_dir + "show.html"));

    // p.txt is never created, and the expected two-line message is about the extension.
    r = Cli("page '" + m_dir + "p.txt'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "You choosed an invalid project file.\n"
                     "Please choose a file whose extension is \"vsr\".\n");

    // Status 2 is returned both for a missing project argument and for two project arguments.
    r = Cli("page");
    EXPECT_EQ(r.status, 2);
    r = Cli("page a.vsr b.vsr");
    EXPECT_EQ(r.status, 2);

    Settings(""); // no page name in the settings
    auto doc = MakeDoc(SlideShow);
    AddEntry(*doc, "a.jpg", 5);
    // The project has an entry, so it gets past the empty check. The settings now lack HTMLName,
    // and the error must name that key.
    r = Cli("page '" + SaveProject(*doc, "q.vsr") + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HTMLName"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
