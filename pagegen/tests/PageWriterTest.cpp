// The fragment writers: golden fragments of one small project per kind, and
// the value rules and edge cases line by line.
//
// Golden files are the exact bytes written (CR LF). After a deliberate change
// of the output, regenerate them with
//   VESPER_UPDATE_GOLDEN=1 ./pagegen_tests --gtest_filter='Golden*'
// and review the diff before committing.

#include "PageTestSupport.h"

#include "pagegen/PageWriter.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace pagetest;
using namespace vesper;

namespace {

// ---- golden fragments ------------------------------------------------------

class GoldenTest : public ProgramDirTest {
public:
    using ProgramDirTest::SetPackage;
};

// name is both the fragment file that the kind writes and the golden file it is compared with.
// build may also write a settings file through SetPackage.
struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<CVesperAuthorDoc>(GoldenTest&)> build;
};

// Covers a leading quote in the image name and in a text, the colours, a background sound, and
// three link forms: no scheme, mailto and ftp.
std::unique_ptr<CVesperAuthorDoc> GoldenSlideShow(GoldenTest& t)
{
    t.SetPackage("com.x.");
    auto doc = MakeDoc(SlideShow);
    doc->m_serverUrl = "http://www.example.com/~me/";
    doc->m_imagePath = "/show/images";
    doc->m_page.appletWidth = 200;
    doc->m_page.appletHeight = 125;
    doc->m_page.imageName = "\"walk";
    // Colours are written with their bytes reversed: 0x123456 comes out as #563412 in
    // PanoramaHeadUsesFirstEntry, so 0x0000FF is written as #FF0000.
    doc->m_page.textColour = 0x0000FF; // red
    doc->m_page.backColour = 0x112233;
    doc->m_page.adColour = 0xFFFFFF;
    doc->m_showVcr = 0;
    doc->m_showText = 1;
    doc->m_showUrl = 1;
    doc->m_playAudio = 1;
    // The upper-case extension checks that the sound name is matched without regard to case;
    // song.Wav is written as song.gsm in BackgroundSoundLineOnlyWithASound.
    doc->m_bgAudioFile = "theme.WAV";
    AddEntry(*doc, "walk1.gif", 5, "\"Hello", "www.example.com/a");
    AddEntry(*doc, "walk2.gif", 7, "", "mailto:me@example.com");
    AddEntry(*doc, "walk3.gif", 9, "Say \"cheese\" <now> &amp; smile", "ftp://host/f");
    return doc;
}

// The case loop deletes Vesper.ini before each build and this builder writes none, so the banner
// uses the bare code and paths.
std::unique_ptr<CVesperAuthorDoc> GoldenBanner(GoldenTest&)
{
    auto doc = MakeDoc(Banner); // no settings file at all
    doc->m_page.appletWidth = 468;
    doc->m_page.appletHeight = 60;
    doc->m_page.imageName = "ad";
    doc->m_showText = 1;
    doc->m_showUrl = 0;
    doc->m_playAudio = 0;
    AddEntry(*doc, "ad1.jpg", 3, "Sale");
    AddEntry(*doc, "ad2.jpg", 4, "");
    return doc;
}

// The package has no trailing dot, the server URL no trailing slash and the image path no leading
// slash, so these variants are covered.
std::unique_ptr<CVesperAuthorDoc> GoldenMotion(GoldenTest& t)
{
    t.SetPackage("com.x");
    auto doc = MakeDoc(Motion);
    doc->m_serverUrl = "http://host/site";
    doc->m_imagePath = "motion/images";
    doc->m_page.appletWidth = 64;
    doc->m_page.appletHeight = 48;
    doc->m_page.imageName = "run";
    doc->m_page.adColour = 0x00FF00;
    doc->m_page.SetTimeCycle(10);
    doc->m_playAudio = 1;
    doc->m_bgAudioFile = "loop.wav";
    AddEntry(*doc, "run1.GIF");
    AddEntry(*doc, "run2.GIF");
    return doc;
}

// The entry bell.wav is not a picture, so its spot is left out. One spot points at entry 7, which
// does not exist, and the spot with link value 9 is not one of the named link kinds.
std::unique_ptr<CVesperAuthorDoc> GoldenPanorama(GoldenTest&)
{
    auto doc = MakeDoc(Panorama);
    doc->m_serverUrl = "http://host/";
    doc->m_imagePath = "/pano/images";
    doc->m_page.appletWidth = 400;
    doc->m_page.appletHeight = 200;
    doc->m_page.imageName = "room1";
    doc->m_playAudio = 0;
    CProjectItem& room = AddEntry(*doc, "room1.jpg");
    room.m_distortion = 0.5;
    AddEntry(*doc, "bell.wav"); // not a picture: its spots are skipped
    AddSpot(*doc, 1, 1, 1, "skipped", "x", LinkUrl, -1, "_top");
    AddEntry(*doc, "hall.jpg");
    AddSpot(*doc, 2, 10, 20, "Say \"cheese\"", "room1.jpg", LinkImage, 0);
    AddSpot(*doc, 2, 11, 21, "no target entry", "room9.jpg", LinkImage, 7);
    AddSpot(*doc, 2, 12, 22, "bell", "bell.gsm", LinkAudio);
    AddSpot(*doc, 2, 13, 23, "tour", "tour.mpg", LinkVideo);
    AddSpot(*doc, 2, 14, 24, "home", "http://example.com/", LinkUrl, -1, "_blank");
    AddSpot(*doc, 2, 15, 25, "pop", "page.html", LinkPopup, -1, "", 300, 200);
    AddSpot(*doc, 2, 16, 26, "back", "room1.jpg", LinkBack, 0);
    AddSpot(*doc, 2, 17, 27, "odd", "none", 9);
    return doc;
}

// Ticked and unticked entries alternate, so the golden file holds both row layouts seen in
// AudioTickedAndUntickedEntries.
std::unique_ptr<CVesperAuthorDoc> GoldenAudio(GoldenTest& t)
{
    t.SetPackage("com.x");
    auto doc = MakeDoc(Audio);
    doc->m_serverUrl = "http://host/";
    doc->m_imagePath = "/audio/sounds";
    doc->m_audioName = "vaudio";
    doc->m_page.imageName = "clip";
    AddEntry(*doc, "a.wav", 0, "", "", 1);
    AddEntry(*doc, "b.wav", 0, "", "", 0);
    AddEntry(*doc, "c.gsm", 0, "", "", 1);
    return doc;
}

const GoldenCase kGolden[] = {
    {"showwindow.tmp", GoldenSlideShow}, {"banner.tmp", GoldenBanner},
    {"motion.tmp", GoldenMotion},        {"panorama.tmp", GoldenPanorama},
    {"audio.tmp", GoldenAudio},
};

TEST_F(GoldenTest, EachKindWritesItsFragmentFile)
{
    // With VESPER_UPDATE_GOLDEN set, each written file replaces its golden file and the
    // comparisons are skipped for that case.
    const bool update = std::getenv("VESPER_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        // Removes the settings left by the previous case, so that a package written for one kind
        // does not reach the next builder.
        std::filesystem::remove(m_dir + "Vesper.ini");
        auto doc = c.build(*this);
        ASSERT_TRUE(WritePageOfKind(*doc));
        const std::string written = ReadBytes(c.name);
        const std::string golden = std::string(VESPER_GOLDEN_DIR) + "/" + c.name;
        if (update) {
            // The temporary stream is flushed and closed at the end of this statement, before the
            // loop continues.
            std::ofstream(golden, std::ios::binary) << written;
            continue;
        }
        std::ifstream in(golden, std::ios::binary);
        ASSERT_TRUE(in) << "missing golden file " << golden;
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(written, expected.str());
        // The file is the fragment with CR LF line ends.
        EXPECT_EQ(written, ToCrLf(FragmentOfKind(*doc)));
    }
    // No case may prompt the user, including the panorama with its unknown targets.
    EXPECT_TRUE(m_prompt.messages.empty());
}

// ---- values every writer shares --------------------------------------------

class WriterTest : public ProgramDirTest {};

// One expectation for the code, archive and cabinet names, chosen by the kind, the package setting
// and whether the project has sound.
struct CodeCase {
    int kind;
    const char* package;   // nullptr: no settings file
    bool sound;
    const char* code;
    const char* archive;
    const char* cabbase;
};

// Worked cases: package com.x. with sound drops its dot, adds a and puts the dot back, giving
// com.xa.; without sound com.x. stays as it is; com.x gains a dot. No package or an empty one
// gives the bare class name for the picture kinds, but the audio kind still gets the a suffix, as
// in a.vaudio.class.
const CodeCase kCodeCases[] = {
    {SlideShow, "com.x.", true, "com.xa.vslide.class", "/vespernet/vslidea.jar", "/vespernet/vslidea.CAB"},
    {SlideShow, "com.x.", false, "com.x.vslide.class", "/vespernet/vslide.jar", "/vespernet/vslide.CAB"},
    {SlideShow, "com.x", true, "com.xa.vslide.class", "/vespernet/vslidea.jar", "/vespernet/vslidea.CAB"},
    {SlideShow, nullptr, true, "vslide.class", "/vespernet/vslidea.jar", "/vespernet/vslidea.CAB"},
    {SlideShow, "", false, "vslide.class", "/vespernet/vslide.jar", "/vespernet/vslide.CAB"},
    {Banner, "p", true, "pa.vbanner.class", "/vespernet/vbannera.jar", "/vespernet/vbannera.CAB"},
    {Motion, "p", false, "p.vmotion.class", "/vespernet/vmotion.jar", "/vespernet/vmotion.CAB"},
    {Panorama, "p.", true, "pa.vpanorama.class", "/vespernet/vpanoramaa.jar", "/vespernet/vpanoramaa.CAB"},
    // The audio page: never the "a" archives, always the "a" package suffix.
    {Audio, nullptr, true, "a.vaudio.class", "/vespernet/vaudio.jar", "/vespernet/vaudio.CAB"},
    {Audio, "com.x", false, "com.xa.vaudio.class", "/vespernet/vaudio.jar", "/vespernet/vaudio.CAB"},
    {Audio, "com.x.", true, "com.xa.vaudio.class", "/vespernet/vaudio.jar", "/vespernet/vaudio.CAB"},
};

TEST_F(WriterTest, CodeArchiveAndCabinetFollowPackageAndSound)
{
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(std::to_string(c.kind) + " package " + (c.package ? c.package : "(none)") +
                     (c.sound ? " sound" : " silent"));
        std::filesystem::remove(m_dir + "Vesper.ini");
        if (c.package)
            SetPackage(c.package);
        auto doc = MakeDoc(c.kind);
        // The first entry is ticked. For the audio kind it is a sound file, for the others a
        // picture.
        AddEntry(*doc, c.kind == Audio ? "a.wav" : "a.jpg", 1, "", "", 1);
        // A second picture with its own sound file is what makes a picture project count as having
        // sound here.
        if (c.sound && c.kind != Audio)
            AddEntry(*doc, "b.jpg").m_audioFile = "b.wav";
        const std::string f = FragmentOfKind(*doc);
        EXPECT_NE(f.find(std::string("<applet code=\"") + c.code + "\""), std::string::npos) << f;
        EXPECT_NE(f.find(std::string("archive=\"") + c.archive + "\""), std::string::npos) << f;
        // The cabbase name is written unquoted, unlike the other parameter names, so the search
        // text keeps it that way.
        EXPECT_NE(f.find(std::string("<param name=cabbase value=\"") + c.cabbase + "\">\n"),
                  std::string::npos) << f;
    }
}

// A hot spot that plays audio, or a background sound, also selects the archives with the a suffix,
// just as an entry's own sound does.
TEST_F(WriterTest, BackgroundSoundAndHotspotSoundAlsoChooseSoundArchives)
{
    auto doc = MakeDoc(Panorama);
    AddEntry(*doc, "p.jpg");
    AddSpot(*doc, 0, 1, 2, "t", "s.gsm", LinkAudio);
    EXPECT_TRUE(HasLine(PanoramaFragment(*doc), "<param name=cabbase value=\"/vespernet/vpanoramaa.CAB\">"));

    auto motion = MakeDoc(Motion);
    AddEntry(*motion, "m1.gif");
    motion->m_bgAudioFile = "x.gsm";
    EXPECT_NE(MotionFragment(*motion).find("archive=\"/vespernet/vmotiona.jar\""), std::string::npos);
}

// With no settings the applet is 0 by 0 and the path is /. The image is empty, because MakeDoc
// sets no image name.
TEST_F(WriterTest, MissingSettingsGiveBarePaths)
{
    auto doc = MakeDoc(SlideShow);
    AddEntry(*doc, "a.jpg");
    const std::string f = SlideShowFragment(*doc);
    EXPECT_EQ(f.substr(0, f.find('\n')),
              "<applet code=\"vslide.class\" width=\"0\" height=\"0\" archive=\"/vespernet/vslide.jar\">");
    EXPECT_TRUE(HasLine(f, "<param name=\"path\" value=\"/\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"image\" value=\"\">"));
}

// Only the path part of the server URL, /~me, is put in front of the applet directory and the
// image path. The upper-case HTTP scheme is still recognised, and writing also sets m_appletDir.
TEST_F(WriterTest, ServerPathsComeFromTheSettings)
{
    auto doc = MakeDoc(Banner);
    doc->m_serverUrl = "HTTP://www.example.com/~me/";
    doc->m_imagePath = "/banner/images";
    doc->m_page.appletWidth = 468;
    doc->m_page.appletHeight = 60;
    AddEntry(*doc, "a.gif");
    const std::string f = BannerFragment(*doc);
    EXPECT_EQ(f.substr(0, f.find('\n')),
              "<applet code=\"vbanner.class\" width=\"468\" height=\"60\" "
              "archive=\"/~me/vespernet/vbanner.jar\">");
    EXPECT_TRUE(HasLine(f, "<param name=cabbase value=\"/~me/vespernet/vbanner.CAB\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"path\" value=\"/~me/banner/images\">"));
    EXPECT_EQ(doc->m_appletDir, "/vespernet");
}

// ---- slide show and banner -------------------------------------------------

struct TypeCase {
    int kind;
    const char* file;
    int showText;
    const char* line; // nullptr: no type line
};

// The type comes from the first file's extension, with case ignored: gif gives gnt with text and
// gif without, jpg gives jnt or jpg, and any other picture counts as jpg. A banner writes a type
// line only for gif.
const TypeCase kTypeCases[] = {
    {SlideShow, "a.gif", 1, "<param name=\"type\" value=\"gnt\">"},
    {SlideShow, "a.GIF", 0, "<param name=\"type\" value=\"gif\">"},
    {SlideShow, "a.jpg", 1, "<param name=\"type\" value=\"jnt\">"},
    {SlideShow, "a.jpg", 0, "<param name=\"type\" value=\"jpg\">"},
    {SlideShow, "a.bmp", 0, "<param name=\"type\" value=\"jpg\">"},
    {Banner, "a.gif", 1, "<param name=\"type\" value=\"gnt\">"},
    {Banner, "a.gif", 0, "<param name=\"type\" value=\"gif\">"},
    {Banner, "a.jpg", 1, nullptr},
    {Banner, "a.jpg", 0, nullptr},
};

TEST_F(WriterTest, TypeLineByFirstPictureAndText)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(std::string(c.kind == SlideShow ? "slide show " : "banner ") + c.file +
                     (c.showText ? " text on" : " text off"));
        auto doc = MakeDoc(c.kind);
        doc->m_showText = c.showText;
        AddEntry(*doc, c.file);
        // The second entry differs from the first, so a result taken from it would fail the gif
        // cases.
        AddEntry(*doc, "b.jpg"); // only the first entry decides
        const std::string f = FragmentOfKind(*doc);
        if (c.line)
            EXPECT_TRUE(HasLine(f, c.line)) << f;
        else
            EXPECT_EQ(f.find("name=\"type\""), std::string::npos) << f;
    }
}

// An empty text becomes Vesper Net, and leading quote marks are dropped, so two quotes before
// Hello leave Hello. With text off, every entry gets the fallback.
TEST_F(WriterTest, SlideShowTextsFallBackToVesperNet)
{
    auto doc = MakeDoc(SlideShow);
    doc->m_showText = 1;
    AddEntry(*doc, "a.jpg", 0, "");
    AddEntry(*doc, "b.jpg", 0, "Hi");
    AddEntry(*doc, "c.jpg", 0, "\"\"Hello");
    std::string f = SlideShowFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"text0\" value=\"Vesper Net\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"text1\" value=\"Hi\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"text2\" value=\"Hello\">"));

    doc->m_showText = 0;
    f = SlideShowFragment(*doc);
    for (const char* line : {"<param name=\"text0\" value=\"Vesper Net\">",
                             "<param name=\"text1\" value=\"Vesper Net\">",
                             "<param name=\"text2\" value=\"Vesper Net\">"})
        EXPECT_TRUE(HasLine(f, line)) << line;
}

// Unlike the slide show, a banner writes an empty text as empty. With text off it writes no text,
// colour or vcr lines at all.
TEST_F(WriterTest, BannerWritesEmptyTextsAndNoTextsWhenOff)
{
    auto doc = MakeDoc(Banner);
    doc->m_showText = 1;
    AddEntry(*doc, "a.jpg", 0, "");
    AddEntry(*doc, "b.jpg", 0, "\"Hello");
    std::string f = BannerFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"text0\" value=\"\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"text1\" value=\"Hello\">"));

    doc->m_showText = 0;
    f = BannerFragment(*doc);
    EXPECT_EQ(f.find("name=\"text"), std::string::npos);
    EXPECT_EQ(f.find("color"), std::string::npos);
    EXPECT_EQ(f.find("vcr"), std::string::npos);
}

TEST_F(WriterTest, LinksGetASchemeOnlyWhenTheyHaveNone)
{
    auto doc = MakeDoc(SlideShow);
    doc->m_showUrl = 1;
    AddEntry(*doc, "a.jpg", 0, "", "www.example.com/a");
    AddEntry(*doc, "b.jpg", 0, "", "mailto:me@example.com");
    AddEntry(*doc, "c.jpg", 0, "", "ftp://host/f");
    AddEntry(*doc, "d.jpg", 0, "", "");
    std::string f = SlideShowFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"url0\" value=\"http://www.example.com/a\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"url1\" value=\"mailto:me@example.com\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"url2\" value=\"ftp://host/f\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"url3\" value=\"http://\">"));

    doc->m_showUrl = 0;
    EXPECT_EQ(SlideShowFragment(*doc).find("name=\"url"), std::string::npos);
}

// End times are taken from the slider positions, not from the stored m_time, and writing copies
// each position back into its item, which gives 42 here.
TEST_F(WriterTest, EndTimesAreTheSliderPositions)
{
    auto doc = MakeDoc(Banner);
    AddEntry(*doc, "a.jpg", 3);
    AddEntry(*doc, "b.jpg", 3);
    doc->m_timeSliders[1].pos = 42; // moved since the last save
    const std::string f = BannerFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"endtime0\" value=\"3\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"endtime1\" value=\"42\">"));
    EXPECT_EQ(doc->m_items[1]->m_time, 42);
}

// With no background sound there is no entire_audio line at all. With one, its extension is
// replaced by gsm.
TEST_F(WriterTest, BackgroundSoundLineOnlyWithASound)
{
    auto doc = MakeDoc(SlideShow);
    AddEntry(*doc, "a.jpg");
    EXPECT_EQ(SlideShowFragment(*doc).find("entire_audio"), std::string::npos);
    doc->m_bgAudioFile = "song.Wav";
    EXPECT_TRUE(HasLine(SlideShowFragment(*doc), "<param name=\"entire_audio\" value=\"song.gsm\">"));
}

// ---- quoting ---------------------------------------------------------------

TEST_F(WriterTest, QuotesAndAngleBracketsInValuesAreEntities)
{
    // Quotes and angle brackets become entities, but an ampersand is left alone, so an existing
    // &amp; is not doubled and a bare & stays bare.
    EXPECT_EQ(EscapeAttributeValue("Say \"cheese\" <b>&amp; & </b>"),
              "Say &quot;cheese&quot; &lt;b&gt;&amp; & &lt;/b&gt;");

    auto doc = MakeDoc(SlideShow);
    doc->m_showText = 1;
    doc->m_showUrl = 1;
    doc->m_page.imageName = "a\"b";
    // The text's leading quote is removed before escaping, leaving Say &quot;cheese&quot;. The
    // link already has a scheme, so only its quotes change.
    AddEntry(*doc, "a.jpg", 0, "\"Say \"cheese\"", "http://x/?a=1&b=\"2\"");
    const std::string f = SlideShowFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"image\" value=\"a&quot;b\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"text0\" value=\"Say &quot;cheese&quot;\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"url0\" value=\"http://x/?a=1&b=&quot;2&quot;\">"));

    auto pano = MakeDoc(Panorama);
    AddEntry(*pano, "a\"1.jpg");
    AddSpot(*pano, 0, 1, 2, "<hot>", "x\".html", LinkUrl, -1, "_self");
    const std::string g = PanoramaFragment(*pano);
    // Panorama parameter names are built from the escaped file name, and the spot title is escaped
    // as well.
    EXPECT_TRUE(HasLine(g, "<param name=\"a&quot;1.jpg-s0\" value=\"&lt;hot&gt;\">")) << g;
    EXPECT_TRUE(HasLine(g, "<param name=\"a&quot;1.jpg-u0\" value=\"url:x&quot;.html\">")) << g;
}

// ---- panorama ---------------------------------------------------------------

TEST_F(WriterTest, PanoramaWritesHotspotsOfPicturesOnlyNumberedPerEntry)
{
    // Spots are numbered from 0 within each entry, and an entry without spots writes no lines.
    auto doc = MakeDoc(Panorama);
    AddEntry(*doc, "one.jpg");
    AddEntry(*doc, "two.jpg");
    AddSpot(*doc, 1, 5, 6, "a", "one.jpg", LinkBack);
    AddSpot(*doc, 1, 7, 8, "b", "one.jpg", LinkBack);
    const std::string f = PanoramaFragment(*doc);
    EXPECT_EQ(f.find("one.jpg-"), std::string::npos);
    const std::string expected =
        "<param name=\"two.jpg-x0\" value=\"5\">\n<param name=\"two.jpg-y0\" value=\"6\">\n"
        "<param name=\"two.jpg-s0\" value=\"a\">\n<param name=\"two.jpg-u0\" value=\"image:one.jpg\">\n"
        "<param name=\"two.jpg-x1\" value=\"7\">\n<param name=\"two.jpg-y1\" value=\"8\">\n"
        "<param name=\"two.jpg-s1\" value=\"b\">\n<param name=\"two.jpg-u1\" value=\"image:one.jpg\">\n"
        "</applet>";
    ASSERT_GE(f.size(), expected.size());
    // The panorama fragment ends at the closing tag, while the motion fragment ends with a line
    // feed after it.
    EXPECT_EQ(f.substr(f.size() - expected.size()), expected); // no line feed at the end
}

struct SpotCase {
    int link;
    int targetItem;
    const char* lines; // after the -s line, "" for none
};

// An image link adds a -d line with the target entry's distortion to three decimals (0.25 gives
// 0.250), but only when the target index names an entry; -1 and 2 do not. A URL link adds a target
// line with the frame, and a popup link packs its width and height into the value. A back link
// never writes -d, and the link values 0 and 7 write nothing after the -s line.
const SpotCase kSpotCases[] = {
    {LinkImage, 1, "<param name=\"p.jpg-u0\" value=\"image:t\">\n<param name=\"p.jpg-d0\" value=\"0.250\">\n"},
    {LinkImage, -1, "<param name=\"p.jpg-u0\" value=\"image:t\">\n"},
    {LinkImage, 2, "<param name=\"p.jpg-u0\" value=\"image:t\">\n"},
    {LinkAudio, -1, "<param name=\"p.jpg-u0\" value=\"audio:t\">\n"},
    {LinkVideo, -1, "<param name=\"p.jpg-u0\" value=\"video:t\">\n"},
    {LinkUrl, -1, "<param name=\"p.jpg-u0\" value=\"url:t\">\n<param name=\"target\" value=\"_parent\">\n"},
    {LinkPopup, -1, "<param name=\"p.jpg-u0\" value=\"urlpp:t:300:200\">\n"},
    {LinkBack, 1, "<param name=\"p.jpg-u0\" value=\"image:t\">\n"},
    {0, -1, ""},
    {7, -1, ""},
};

TEST_F(WriterTest, EveryHotspotLinkKind)
{
    for (const SpotCase& c : kSpotCases) {
        SCOPED_TRACE("link " + std::to_string(c.link) + " target " + std::to_string(c.targetItem));
        auto doc = MakeDoc(Panorama);
        AddEntry(*doc, "p.jpg");
        AddEntry(*doc, "q.jpg").m_distortion = 0.25;
        // Every case gets the same frame and popup size, so only the link kind and the target
        // decide what follows the -s line.
        AddSpot(*doc, 0, 3, 4, "s", "t", c.link, c.targetItem, "_parent", 300, 200);
        // Also an index left behind after its entry went away.
        doc->GetHotspot(0, 0)->m_targetItem = c.targetItem;
        const std::string f = PanoramaFragment(*doc);
        const std::string s = "<param name=\"p.jpg-s0\" value=\"s\">\n";
        const size_t at = f.find(s);
        ASSERT_NE(at, std::string::npos) << f;
        // Everything after the -s line up to the end is compared, so extra lines would be caught
        // as well as missing ones.
        EXPECT_EQ(f.substr(at + s.size()), std::string(c.lines) + "</applet>");
    }
}

// The head is built from the first entry: room.GIF is written as room.gif, the distortion gets six
// decimals, and the ad colour has its bytes reversed. The fragment starts with the script, and the
// applet tag carries MAYSCRIPT.
TEST_F(WriterTest, PanoramaHeadUsesFirstEntry)
{
    auto doc = MakeDoc(Panorama);
    doc->m_page.imageName = "room";
    doc->m_page.adColour = 0x123456;
    AddEntry(*doc, "room.GIF").m_distortion = 1.5;
    std::string f = PanoramaFragment(*doc);
    EXPECT_EQ(f.rfind(PanoramaScript(), 0), 0u);
    EXPECT_NE(f.find("archive=\"/vespernet/vpanorama.jar\" MAYSCRIPT>\n"), std::string::npos);
    EXPECT_TRUE(HasLine(f, "<param name=\"name\" value=\"room.gif\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"Distortion\" value=\"1.500000\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"adBack\" value=\"#563412\">"));

    doc->m_items[0]->m_file = "room.jpg";
    EXPECT_TRUE(HasLine(PanoramaFragment(*doc), "<param name=\"name\" value=\"room.jpg\">"));
}

// The exact text is pinned, including the three line feeds that end it, the same ending as the
// audio script.
TEST_F(WriterTest, PanoramaScriptIsExact)
{
    EXPECT_EQ(PanoramaScript(),
              "<script language=\"javascript\">\n"
              "   function remoteWindow(url, w, h) {\n"
              "      msgWindow=window.open(url, \"displayWindow\", \"width=\"+w+\", height=\"+h+\", "
              "scroolbars=1, resizeable=0, status=1\");\n"
              "   }\n"
              "</script>\n\n\n");
}

// ---- motion ----------------------------------------------------------------

TEST_F(WriterTest, MotionTypeAndCycle)
{
    auto doc = MakeDoc(Motion);
    AddEntry(*doc, "w1.jpg");
    doc->m_page.timeCycleText = "";
    // An empty cycle text is written as 0 and allpicnum counts the entries. This fragment ends
    // with the cycle line, the closing tag and a line feed.
    std::string f = MotionFragment(*doc);
    EXPECT_TRUE(HasLine(f, "<param name=\"itype\" value=\"jpg\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"cycle\" value=\"0\">"));
    EXPECT_TRUE(HasLine(f, "<param name=\"allpicnum\" value=\"1\">"));
    const std::string tail = "<param name=\"cycle\" value=\"0\">\n</applet>\n";
    EXPECT_EQ(f.substr(f.size() - tail.size()), tail);
}

// ---- audio -----------------------------------------------------------------

TEST_F(WriterTest, AudioScriptWithThreeEntries)
{
    // For a count n, players 0 to n-1 each get play, stop, pause and resume functions, and the
    // three list functions address player n, one past the last entry; with 3 players that is snd3.
    const std::string s = AudioScript("snd", 3);
    EXPECT_EQ(s.rfind("<script language=\"javascript\">\n"
                      "   function play0() {\n      document.snd0.play();\n   }\n"
                      "   function stop0() {\n      document.snd0.stop();\n   }\n"
                      "   function pause0() {\n      document.snd0.pause();\n   }\n"
                      "   function resume0() {\n      document.snd0.resume();\n   }\n"
                      "   function play1() {\n",
                      0),
              0u);
    const std::string tail =
        "   function resume2() {\n      document.snd2.resume();\n   }\n"
        "   function setList(s) {\n      document.snd3.setList(s);\n   }\n"
        "   function chooseAudio(s) {\n      document.snd3.chooseAudio(s);\n   }\n"
        "   function playAudio(s) {\n      document.snd3.playAudio(s);\n   }\n"
        "</script>\n\n\n";
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

TEST_F(WriterTest, AudioWithoutEntries)
{
    auto doc = MakeDoc(Audio);
    doc->m_audioName = "vaudio";
    // With no entries only the list functions are written, on player 0, followed by an empty
    // table.
    EXPECT_EQ(AudioFragment(*doc),
              "<script language=\"javascript\">\n"
              "   function setList(s) {\n      document.vaudio0.setList(s);\n   }\n"
              "   function chooseAudio(s) {\n      document.vaudio0.chooseAudio(s);\n   }\n"
              "   function playAudio(s) {\n      document.vaudio0.playAudio(s);\n   }\n"
              "</script>\n\n\n"
              "<TABLE>\n</TABLE>\n");
}

TEST_F(WriterTest, AudioTickedAndUntickedEntries)
{
    auto doc = MakeDoc(Audio);
    doc->m_audioName = "v";
    doc->m_page.imageName = "clip";
    AddEntry(*doc, "a.wav", 0, "", "", 1);
    AddEntry(*doc, "b.wav", 0, "", "", 0);
    const std::string f = AudioFragment(*doc);
    // Players are named from 0; the sound files they play are numbered from
    // 1, as the jobs store them (clip1.gsm is the first entry's sound).
    const std::string table = f.substr(f.find("<TABLE>\n"));
    // A ticked entry gets a row with a 250 by 26 applet inside a cell. An unticked one gets a 1 by
    // 1 applet straight in the row, followed by cells for its control links, which are numbered by
    // its player index (1 here).
    EXPECT_EQ(table,
              "<TABLE>\n"
              "<TR>\n<TD>\n"
              "<applet code=\"a.vaudio.class\" name=\"v0\" width=\"250\" height=\"26\" archive=\"/vespernet/vaudio.jar\">\n"
              "<param name=cabbase value=\"/vespernet/vaudio.CAB\">\n"
              "<param name=\"path\" value=\"/\">\n"
              "<param name=\"name\" value=\"clip1.gsm\">\n"
              "<param name=\"repeat\" value=\"y\">\n"
              "<param name=\"audio\" value=\"n\">\n"
              "</applet>\n"
              "</TD>\n</TR>\n"
              "<TR>\n"
              "<applet code=\"a.vaudio.class\" name=\"v1\" width=\"1\" height=\"1\" archive=\"/vespernet/vaudio.jar\">\n"
              "<param name=cabbase value=\"/vespernet/vaudio.CAB\">\n"
              "<param name=\"path\" value=\"/\">\n"
              "<param name=\"name\" value=\"clip2.gsm\">\n"
              "<param name=\"repeat\" value=\"y\">\n"
              "<param name=\"audio\" value=\"n\">\n"
              "</applet>\n"
              "   <TD>Audio1</TD>\n"
              "   <TD><A HREF=\"javascript:play1()\">Play1</A></TD>\n"
              "   <TD><A HREF=\"javascript:pause1()\">Pause1</A></TD>\n"
              "   <TD><A HREF=\"javascript:resume1()\">Resume1</A></TD>\n"
              "   <TD><A HREF=\"javascript:stop1()\">Stop1</A></TD>\n"
              "</TR>\n"
              "</TABLE>\n");
}

// ---- writing and the HTML view ---------------------------------------------

TEST_F(WriterTest, RefreshNeedsEntriesAndForAPanoramaAPicture)
{
    // Refreshing needs at least one entry, and for a panorama at least one picture. Each refused
    // call prompts once, leaves the text buffer as it was and writes no temp file.
    auto empty = MakeDoc(SlideShow);
    empty->m_textBuffer.LoadText("old");
    EXPECT_FALSE(RefreshHtmlText(*empty));
    auto sounds = MakeDoc(Panorama);
    AddEntry(*sounds, "a.wav");
    EXPECT_FALSE(RefreshHtmlText(*sounds));
    EXPECT_EQ(m_prompt.messages,
              (std::vector<std::string>{"You have no file selected.", "You have no file selected."}));
    EXPECT_EQ(empty->m_textBuffer.GetText(), "old");
    EXPECT_FALSE(FileExists(m_dir + "showwindow.tmp"));
    EXPECT_FALSE(FileExists(m_dir + "panorama.tmp"));
}

TEST_F(WriterTest, RefreshWritesTheFragmentAndShowsItReadOnly)
{
    // For every kind, the buffer ends up read-only with CR LF line ends, holds the fragment, and
    // matches the temp file byte for byte.
    for (int kind : {SlideShow, Banner, Panorama, Motion, Audio}) {
        SCOPED_TRACE(kind);
        auto doc = MakeDoc(kind);
        AddEntry(*doc, "a.jpg", 2, "text", "x.html");
        ASSERT_TRUE(RefreshHtmlText(*doc));
        EXPECT_TRUE(doc->m_textBuffer.IsReadOnly());
        EXPECT_EQ(doc->m_textBuffer.GetLineEndStyle(), LineEndCrLf);
        EXPECT_EQ(doc->m_textBuffer.GetText("\n"), FragmentOfKind(*doc));
        EXPECT_EQ(ReadBytes(GetKindInfo(kind)->tempFile), doc->m_textBuffer.GetText("\r\n"));
    }
    EXPECT_TRUE(m_prompt.messages.empty());
}

TEST_F(WriterTest, UnwritableTemporaryFileIsReportedToTheCaller)
{
    auto doc = MakeDoc(Motion);
    AddEntry(*doc, "a.gif");
    std::filesystem::create_directory(m_dir + "motion.tmp"); // blocks the file
    EXPECT_FALSE(WriteMotionPage(*doc));
    // A folder with the temp file's name makes the write fail. Refresh still loads the fragment
    // into the read-only buffer, returns false and shows no prompt.
    EXPECT_FALSE(RefreshHtmlText(*doc));
    EXPECT_EQ(doc->m_textBuffer.GetText("\n"), FragmentOfKind(*doc));
    EXPECT_TRUE(doc->m_textBuffer.IsReadOnly());
    EXPECT_TRUE(m_prompt.messages.empty());

    auto none = MakeDoc(SlideShow);
    none->m_kind = NoKind;
    // NoKind writes nothing and gives an empty fragment.
    EXPECT_FALSE(WritePageOfKind(*none));
    EXPECT_EQ(FragmentOfKind(*none), "");
}

TEST_F(WriterTest, WritersSurviveProjectsWithoutEntries)
{
    // Each picture kind writes its file even with no entries. A panorama with no first entry falls
    // back to a distortion of 0.000000.
    for (int kind : {SlideShow, Banner, Panorama, Motion}) {
        auto doc = MakeDoc(kind);
        EXPECT_TRUE(WritePageOfKind(*doc)) << kind;
    }
    auto doc = MakeDoc(Panorama);
    EXPECT_TRUE(HasLine(PanoramaFragment(*doc), "<param name=\"Distortion\" value=\"0.000000\">"));
}

} // namespace
