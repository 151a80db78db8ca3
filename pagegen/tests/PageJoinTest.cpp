// Joining the sample template and the fragment into the published page.

#include "PageTestSupport.h"

#include "pagegen/PageJoin.h"
#include "pagegen/PageWriter.h"

#include <sys/stat.h>

using namespace pagetest;
using namespace vesper;

namespace {

// Put writes into the program directory. JoinPage is given bare names and reads and writes them
// there too, as the later ReadBytes calls show.
class JoinTest : public ProgramDirTest {
protected:
    void Put(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(WriteFileBytes(m_dir + name, bytes));
    }
};

TEST_F(JoinTest, TemplateThreeLineFeedsFragment)
{
    // 250 + 3 + 1000 bytes before the text-mode line ends.
    const std::string tmpl = std::string(249, 't') + "\n";
    // Worked sizes: the template is 249 + 1 = 250 bytes, the joiner adds 3 line feeds, and the
    // fragment is 500 + 1 + 499 = 1000 bytes, giving 1253 in LF form; the CR LF page has five more
    // bytes, one CR per line feed.
    const std::string frag = std::string(500, 'f') + "\n" + std::string(499, 'g');
    Put("x.sam", ToCrLf(tmpl));
    Put("x.tmp", ToCrLf(frag));
    ASSERT_TRUE(JoinPage("x.sam", "x.tmp", "page.html"));
    const std::string page = ReadBytes("page.html");
    // The size is measured after FromCrLf, so it counts line ends once, as text mode would.
    EXPECT_EQ(FromCrLf(page).size(), 1253u);
    EXPECT_EQ(page, ToCrLf(tmpl + "\n\n\n" + frag));
}

TEST_F(JoinTest, BlockBoundariesAndBareLineFeedsInTheTemplate)
{
    // A hand-written template may have plain LF lines; the page is CR LF
    // throughout. The CR of a CR LF pair sits on a 100-byte block boundary.
    const std::string tmpl = std::string(99, 'a') + "\r\nb\nc";
    Put("x.sam", tmpl);
    Put("x.tmp", "<applet>");
    ASSERT_TRUE(JoinPage("x.sam", "x.tmp", "page.html"));
    // The CR LF pair split across the block boundary stays a single pair, the bare LF after b
    // becomes CR LF, and c, which has no line end of its own, is followed only by the three added
    // line ends.
    EXPECT_EQ(ReadBytes("page.html"),
              std::string(99, 'a') + "\r\nb\r\nc\r\n\r\n\r\n<applet>");
}

// A template that does not exist is created empty and the join still succeeds. The page is then
// just three CR LF pairs and the fragment.
TEST_F(JoinTest, MissingTemplateIsCreatedEmpty)
{
    Put("x.tmp", "frag\r\n");
    ASSERT_TRUE(JoinPage("x.sam", "x.tmp", "page.html"));
    EXPECT_EQ(ReadBytes("page.html"), "\r\n\r\n\r\nfrag\r\n");
    EXPECT_TRUE(FileExists(m_dir + "x.sam"));
    EXPECT_EQ(ReadBytes("x.sam"), "");
}

// A missing fragment is not an error and shows no prompt: the page is the template plus the three
// line ends.
TEST_F(JoinTest, MissingFragmentLeavesTemplateAndLineFeeds)
{
    Put("x.sam", "<html>\r\n");
    EXPECT_TRUE(JoinPage("x.sam", "x.tmp", "page.html"));
    EXPECT_EQ(ReadBytes("page.html"), "<html>\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(m_prompt.messages.empty());
}

// Each directory opens for reading, but every read from it fails. The join returns false and
// prints "Read error" to standard error, while the other file is still copied in full.
TEST_F(JoinTest, ReadErrorEndsOnlyThatFilesCopy)
{
    // A folder opens for reading but every read fails.
    std::filesystem::create_directory(m_dir + "dir.tmp");
    std::filesystem::create_directory(m_dir + "dir.sam");
    Put("x.sam", "<html>\r\n");
    Put("x.tmp", "frag");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(JoinPage("x.sam", "dir.tmp", "page.html"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Read error"), std::string::npos);
    EXPECT_EQ(ReadBytes("page.html"), "<html>\r\n\r\n\r\n\r\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(JoinPage("dir.sam", "x.tmp", "page.html"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Read error"), std::string::npos);
    EXPECT_EQ(ReadBytes("page.html"), "\r\n\r\n\r\nfrag");
    EXPECT_TRUE(m_prompt.messages.empty());
}

// When the page cannot be opened, JoinPage returns false before the template is created. An empty
// page name fails the same way.
TEST_F(JoinTest, OutputThatCannotBeOpenedStopsEverything)
{
    Put("x.tmp", "frag");
    EXPECT_FALSE(JoinPage("x.sam", "x.tmp", "no/such/page.html"));
    EXPECT_FALSE(FileExists(m_dir + "x.sam")); // not even the template is made
    EXPECT_FALSE(JoinPage("x.sam", "x.tmp", ""));
}

// Here the page is opened first, which truncates it, and then creating the template fails. The
// result is false and an empty page, with the fragment not copied.
TEST_F(JoinTest, TemplateThatCannotBeCreatedLeavesAnEmptyPage)
{
    Put("page.html", "old page");
    Put("x.tmp", "frag");
    EXPECT_FALSE(JoinPage("no/such/x.sam", "x.tmp", "page.html"));
    EXPECT_EQ(ReadBytes("page.html"), "");
}

// JoinKindPage takes the template and temp file named for the document's kind and the page name
// from m_htmlName. WriteMotionPage must run first so that motion.tmp exists.
TEST_F(JoinTest, KindPageUsesTheKindsFilesAndThePageName)
{
    auto doc = MakeDoc(Motion);
    AddEntry(*doc, "w1.gif");
    doc->m_htmlName = "motion.html";
    Put("motion.sam", "<h1>M</h1>\n");
    ASSERT_TRUE(WriteMotionPage(*doc));
    ASSERT_TRUE(JoinKindPage(*doc));
    EXPECT_EQ(ReadBytes("motion.html"), ToCrLf("<h1>M</h1>\n\n\n\n" + MotionFragment(*doc)));

    doc->m_htmlName.clear();
    // An empty page name or NoKind makes JoinKindPage return false, and no page file is made.
    EXPECT_FALSE(JoinKindPage(*doc));
    doc->m_htmlName = "p.html";
    doc->m_kind = NoKind;
    EXPECT_FALSE(JoinKindPage(*doc));
    EXPECT_FALSE(FileExists(m_dir + "p.html"));
}

TEST_F(JoinTest, TemplateNames)
{
    EXPECT_STREQ(TemplateFileOf(SlideShow), "showwindow.sam");
    EXPECT_STREQ(TemplateFileOf(Banner), "banner.sam");
    EXPECT_STREQ(TemplateFileOf(Panorama), "panorama.sam");
    EXPECT_STREQ(TemplateFileOf(Motion), "motion.sam");
    EXPECT_STREQ(TemplateFileOf(Audio), "audio.sam");
    EXPECT_EQ(TemplateFileOf(NoKind), nullptr);
    // A kind outside the five known values, such as 5, has no template name and yields nullptr.
    EXPECT_EQ(TemplateFileOf(5), nullptr);
}

} // namespace
