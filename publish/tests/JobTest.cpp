// The publish and preview jobs end to end: whole projects of every kind go
// to a real FTP server (pyftpdlib on 127.0.0.1, reached through FtpHost and
// FtpPort) or into the preview folder, and what arrives is read back byte
// for byte, together with everything the user was shown, in order.

#include "publish/JobFiles.h"
#include "publish/PreviewJob.h"
#include "publish/PublishJob.h"

#include "TestServers.h"
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "common/TextFile.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageJoin.h"
#include "warble/Wave.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace vesper;
namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Tree = std::map<std::string, std::string>; // relative path -> bytes

namespace {

constexpr const char* kNotFinished = "\nThe publish task will not be finished successfully.";
constexpr const char* kPreviewNotFinished = "\nThe preview task will not be finished successfully.";

// Everything the job shows, as one ordered list of events.
class EventPrompt : public RecordingPrompt {
public:
    V events;
    std::string cancelAtText; // the user cancels when this progress text shows

    PromptAnswer Message(const std::string& text, PromptButtons b, PromptIcon i,
                         const std::string& c) override
    {
        events.push_back("msg:" + text);
        return RecordingPrompt::Message(text, b, i, c);
    }
    bool AskExistingFiles(const std::string& q, const V& files) override
    {
        events.push_back("ask:" + q);
        return RecordingPrompt::AskExistingFiles(q, files);
    }
    void SetStatusText(const std::string& t) override
    {
        events.push_back("status:" + t);
        RecordingPrompt::SetStatusText(t);
    }
    void OpenUrl(const std::string& u) override
    {
        events.push_back("url:" + u);
        RecordingPrompt::OpenUrl(u);
    }
    void ProgressBegin(const std::string& t) override { events.push_back("begin:" + t); }
    void ProgressRange(long long l, long long h) override
    {
        events.push_back("range:" + std::to_string(l) + "-" + std::to_string(h));
    }
    void ProgressPos(long long p) override { events.push_back("pos:" + std::to_string(p)); }
    void ProgressText(const std::string& t) override
    {
        events.push_back("text:" + t);
        if (!cancelAtText.empty() && t == cancelAtText)
            cancelProgress = true;
    }
    void ProgressEnd() override { events.push_back("end"); }
    void BeginWait() override { events.push_back("wait"); }
    void EndWait() override { events.push_back("endwait"); }

    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
    bool Has(const std::string& e) const { return Count(e) > 0; }
    V Messages() const { return messages; }
};

// A short 8 kHz 16-bit mono WAV, written here so the fixture is plain.
std::string SineWav(int samples)
{
    std::string pcm;
    for (int i = 0; i < samples; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(i * 0.3));
        pcm += static_cast<char>(s & 0xFF);
        pcm += static_cast<char>((s >> 8) & 0xFF);
    }
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    return "RIFF" + le32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) +
           le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" +
           le32(static_cast<uint32_t>(pcm.size())) + pcm;
}

// Raw GSM 06.10: 33-byte frames, each opening with the 0xD magic nibble.
bool LooksLikeGsm(const std::string& b)
{
    if (b.empty() || b.size() % 33 != 0)
        return false;
    for (size_t i = 0; i < b.size(); i += 33)
        if ((static_cast<unsigned char>(b[i]) >> 4) != 0xD)
            return false;
    return true;
}

Tree ReadTree(const std::string& folder)
{
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        std::string bytes;
        ReadFileBytes(e.path().string(), bytes);
        t[fs::relative(e.path(), folder).string()] = bytes;
    }
    return t;
}

V Keys(const Tree& t)
{
    V k;
    for (const auto& [name, bytes] : t)
        k.push_back(name);
    return k;
}

const char* kVesperIni =
    "[INFORMATION]\nPackage = \nGroups = Home:\n[Groups]\nHome = Main:\n"
    "[ShowWindow]\nHTMLName = slideshow.html\nServer = Main\nGroup = Home\nHTMLPath = /slideshow\n"
    "ImagePath = /slideshow/images\nMaxTimebar = 60\nMinTimebar = 1\n"
    "[VesperBanner]\nHTMLName = banner.html\nServer = Main\nGroup = Home\nHTMLPath = /banner\n"
    "ImagePath = /banner/images\nMaxTimebar = 60\nMinTimebar = 1\n"
    "[VesperPanorama]\nHTMLName = panorama.html\nServer = Main\nGroup = Home\nHTMLPath = /panorama\n"
    "ImagePath = /panorama/images\nWidth = 400\nHeight = 200\nDistortion = 0.927000\n"
    "[VesperMotion]\nHTMLName = motion.html\nServer = Main\nGroup = Home\nHTMLPath = /motion\n"
    "ImagePath = /motion/images\n"
    "[VesperAudio]\nHTMLName = audio.html\nServer = Main\nGroup = Home\nHTMLPath = /audio\n"
    "ImagePath = /audio/sounds\nName = vaudio\n";

// A program directory, a media folder, a private temporary folder and, on
// demand, a pyftpdlib server whose home holds the root directory "site".
class JobTest : public ::testing::Test {
public:
    void SetUp() override
    {
        SetProgramDir(program.Path());
        setenv("TMPDIR", temp.Path().c_str(), 1);
        program.Write("Vesper.ini", kVesperIni);
        for (const char* sam : {"showwindow", "banner", "panorama", "motion", "audio"})
            program.Write(std::string(sam) + ".sam", std::string("<html><!-- ") + sam + " -->\n<body>\n");
        for (const char* base : {"vslide", "vbanner", "vpanorama", "vmotion", "vaudio"})
            for (const char* end : {".jar", ".CAB", "a.jar", "a.CAB"})
                program.Write(base + std::string(end), std::string("archive ") + base + end + "\n");
        WriteCategory(21);
        fs::create_directory(site.Path() + "site");

        CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = true;
            return p;
        });
        SetSoundConverter([](const std::string& in, const std::string& out) {
            CWave wave;
            return wave.Open(in) == 1 && wave.SaveAs(out) == 1;
        });
    }
    void TearDown() override
    {
        SetSoundConverter({});
        CVesperAuthorDoc::SetPictureLoader({});
        SetProgramDir("");
        unsetenv("TMPDIR");
    }

    void WriteCategory(int port, const std::string& user = "bob", const std::string& root = "/site/",
                       const std::string& password = "secret")
    {
        program.Write("Category.ini", "[Home-Main]\nServerURL = www.example.com/~bob/\nRootPath = " + root +
                                          "\nUserid = " + user + "\nPasswd = " + ScramblePassword(password) +
                                          "\nFtpHost = 127.0.0.1\nFtpPort = " + std::to_string(port) + "\n");
    }

    // Starts the server and points "Category.ini" at it.
    bool StartServer()
    {
        if (PyftpdPython().empty())
            return false;
        if (!server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), {site.Path()}))
            return false;
        WriteCategory(server.Port());
        return true;
    }

    // A project of `kind` read from the settings, entries added below.
    std::unique_ptr<CVesperAuthorDoc> NewProject(int kind)
    {
        auto doc = std::make_unique<CVesperAuthorDoc>();
        doc->OnNewDocument(kind);
        doc->m_page.imageName = "pic";
        doc->m_page.appletWidth = 200;
        doc->m_page.appletHeight = 100;
        return doc;
    }
    // An entry `file` of the media folder (written with `bytes` when given)
    // with display time `time` and, optionally, its own sound.
    void AddEntry(CVesperAuthorDoc& doc, const std::string& file, int time,
                  const std::string& sound = "")
    {
        auto item = std::make_unique<CProjectItem>();
        item->m_dir = media.Path();
        item->m_file = file;
        item->m_media = MediaOfFile(file);
        item->m_time = time;
        if (!sound.empty()) {
            item->m_audioDir = media.Path();
            item->m_audioFile = sound;
        }
        doc.m_items.push_back(std::move(item));
        CTimeSlider slider;
        slider.pos = time;
        doc.m_timeSliders.push_back(slider);
        doc.m_includeBoxes.push_back(0);
    }
    std::string Media(const std::string& name) const { return media.Read(name); }
    void WriteMedia(const std::string& name, const std::string& bytes) const { media.Write(name, bytes); }
    void WriteSound(const std::string& name) const { media.Write(name, SineWav(1600)); }
    void WritePicture(const std::string& name) const { media.Write(name, "picture " + name + "\n"); }

    std::string Archive(const std::string& name) const { return program.Read(name); }
    // What every page of the kind starts with: its template, three line feeds.
    std::string PageHead(int kind) const
    {
        return ToCrLf(FromCrLf(program.Read(TemplateFileOf(kind)))) + "\r\n\r\n\r\n";
    }
    std::string PreviewFolder() const { return temp.Path() + "vesper-" + UserNameForTest() + "/Test/"; }
    static std::string UserNameForTest()
    {
        std::string dir = TempDir();
        dir.pop_back();
        return dir.substr(dir.rfind("/vesper-") + 8);
    }

    bool Publish(CVesperAuthorDoc& doc, bool browse = true)
    {
        return PublishDispatch(doc, browse, [this](const FileStep& step) {
            prompt.events.push_back("file:" + step.target);
        });
    }

    ScratchFolder program, media, temp, site;
    ChildServer server;
    EventPrompt prompt;
    ScopedUserPrompt scope{prompt};
};

#define REQUIRE_SERVER()                                                                    \
    if (!StartServer())                                                                     \
    GTEST_SKIP() << "python3-pyftpdlib is not installed"

// ---- one project of every kind ------------------------------------------------

struct KindCase {
    const char* name;
    int kind;
    std::function<void(JobTest&, CVesperAuthorDoc&)> build;
    // Files below the root directory: name -> where its bytes come from
    // ("archive:X", "media:X", "gsm:X" = the converted sound beside X, "page").
    std::map<std::string, std::string> expected;
    V previewFiles; // names in the preview folder, besides the page
    const char* previewPage;
};

class JobKinds : public JobTest {
public:
    void Build(const KindCase& c, CVesperAuthorDoc& doc) { c.build(*this, doc); }
    std::vector<KindCase> Cases();
};

std::vector<KindCase> JobKinds::Cases()
{
    return {
        {"slide show with sounds", SlideShow,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("beach.jpg"); t.WritePicture("dune.jpg"); t.WritePicture("sea.jpg");
             t.WriteSound("wave.wav"); t.WriteSound("gull.WAV"); t.WriteSound("bg.wav");
             t.WriteMedia("wind.gsm", std::string(33, '\xD3'));
             t.AddEntry(d, "beach.jpg", 5, "wave.wav");
             t.AddEntry(d, "dune.jpg", 6, "gull.WAV");
             t.AddEntry(d, "sea.jpg", 7, "wind.gsm");
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vslidea.jar", "archive:vslidea.jar"}, {"vespernet/vslidea.CAB", "archive:vslidea.CAB"},
          {"slideshow/images/bg.gsm", "gsm:bg.wav"},
          {"slideshow/images/pic1.jpg", "media:beach.jpg"}, {"slideshow/images/pic1.gsm", "gsm:wave.wav"},
          {"slideshow/images/pic2.jpg", "media:dune.jpg"}, {"slideshow/images/pic2.gsm", "gsm:gull.WAV"},
          {"slideshow/images/pic3.jpg", "media:sea.jpg"}, {"slideshow/images/pic3.gsm", "media:wind.gsm"},
          {"slideshow/slideshow.html", "page"}},
         {"vslidea.jar", "vslidea.CAB", "bg.gsm", "pic1.jpg", "pic1.gsm", "pic2.jpg", "pic2.gsm",
          "pic3.jpg", "pic3.gsm"},
         "vslide.html"},
        {"banner, first entry GIF in capitals", Banner,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("one.GIF"); t.WritePicture("two.jpg");
             t.AddEntry(d, "one.GIF", 3);
             t.AddEntry(d, "two.jpg", 4);
         },
         {{"vespernet/vbanner.jar", "archive:vbanner.jar"}, {"vespernet/vbanner.CAB", "archive:vbanner.CAB"},
          {"banner/images/pic1.gif", "media:one.GIF"}, {"banner/images/pic2.gif", "media:two.jpg"},
          {"banner/banner.html", "page"}},
         {"vbanner.jar", "vbanner.CAB", "pic1.gif", "pic2.gif"},
         "vbanner.html"},
        {"panorama with a sound entry", Panorama,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("hall.jpg"); t.WritePicture("yard.jpg"); t.WriteSound("note.wav");
             t.WriteSound("bg.wav");
             t.AddEntry(d, "hall.jpg", 0);
             t.AddEntry(d, "note.wav", 0);
             t.AddEntry(d, "yard.jpg", 0);
             d.AddHotspot(0, 10, 20, "listen", "note.gsm", LinkAudio, 0, 0, "", -1);
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vpanoramaa.jar", "archive:vpanoramaa.jar"},
          {"vespernet/vpanoramaa.CAB", "archive:vpanoramaa.CAB"},
          {"panorama/images/bg.gsm", "gsm:bg.wav"}, {"panorama/images/hall.jpg", "media:hall.jpg"},
          {"panorama/images/note.gsm", "gsm:note.wav"}, {"panorama/images/yard.jpg", "media:yard.jpg"},
          {"panorama/panorama.html", "page"}},
         {"vpanoramaa.jar", "vpanoramaa.CAB", "bg.gsm", "hall.jpg", "note.gsm", "yard.jpg"},
         "vpanorama.html"},
        {"motion sends no entry sounds", Motion,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("m1.gif"); t.WritePicture("m2.gif"); t.WriteSound("step.wav");
             t.WriteSound("bg.wav");
             t.AddEntry(d, "m1.gif", 0, "step.wav");
             t.AddEntry(d, "m2.gif", 0);
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vmotiona.jar", "archive:vmotiona.jar"}, {"vespernet/vmotiona.CAB", "archive:vmotiona.CAB"},
          {"motion/images/bg.gsm", "gsm:bg.wav"}, {"motion/images/pic1.gif", "media:m1.gif"},
          {"motion/images/pic2.gif", "media:m2.gif"}, {"motion/motion.html", "page"}},
         {"vmotiona.jar", "vmotiona.CAB", "bg.gsm", "pic1.gif", "pic2.gif"},
         "vmotion.html"},
        {"audio page always plain archives", Audio,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WriteSound("song.wav");
             t.WriteMedia("talk.gsm", std::string(66, '\xD1'));
             t.AddEntry(d, "song.wav", 0);
             t.AddEntry(d, "talk.gsm", 0);
         },
         {{"vespernet/vaudio.jar", "archive:vaudio.jar"}, {"vespernet/vaudio.CAB", "archive:vaudio.CAB"},
          {"audio/sounds/pic1.gsm", "gsm:song.wav"}, {"audio/sounds/pic2.gsm", "media:talk.gsm"},
          {"audio/audio.html", "page"}},
         {"vaudio.jar", "vaudio.CAB", "pic1.gsm", "pic2.gsm"},
         "vaudio.html"},
    };
}

TEST_F(JobKinds, PublishesEveryKindToARealServer)
{
    REQUIRE_SERVER();
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(site.Path() + "site");
        fs::create_directory(site.Path() + "site");
        prompt.events.clear();
        prompt.messages.clear();
        prompt.openedUrls.clear();
        auto doc = NewProject(c.kind);
        Build(c, *doc);

        ASSERT_TRUE(Publish(*doc));
        EXPECT_EQ(prompt.Messages(), V{});

        const Tree tree = ReadTree(site.Path() + "site");
        V names;
        for (const auto& [name, from] : c.expected)
            names.push_back(name);
        EXPECT_EQ(Keys(tree), names);
        for (const auto& [name, from] : c.expected) {
            SCOPED_TRACE(name);
            const std::string source = from.substr(from.find(':') + 1);
            const std::string& got = tree.count(name) ? tree.at(name) : std::string();
            if (from == "page") {
                EXPECT_EQ(got, program.Read(doc->m_htmlName));
                EXPECT_EQ(got.rfind(PageHead(c.kind), 0), 0u);
            } else if (from.rfind("archive:", 0) == 0) {
                EXPECT_EQ(got, Archive(source));
            } else if (from.rfind("media:", 0) == 0) {
                EXPECT_EQ(got, Media(source));
            } else { // converted beside its source, and that is what went up
                const std::string gsm = source.substr(0, source.size() - 3) + "gsm";
                EXPECT_EQ(got, Media(gsm));
                EXPECT_TRUE(LooksLikeGsm(got)) << got.size() << " bytes";
            }
        }
        EXPECT_TRUE(prompt.Has("status:Publish Complete. Disconnecting Server."));
        EXPECT_EQ(prompt.openedUrls,
                  V{"http://www.example.com/~bob/" + doc->GetHtmlDir() + "/" + doc->m_htmlName});
    }
}

TEST_F(JobKinds, PreviewsEveryKindIntoOneFlatFolder)
{
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        prompt.openedUrls.clear();
        auto doc = NewProject(c.kind);
        Build(c, *doc);

        CPreviewJob job(*doc);
        ASSERT_TRUE(job.OnPreview());
        EXPECT_EQ(prompt.Messages(), V{});
        const std::string page = PreviewFolder() + c.previewPage;
        EXPECT_EQ(job.PreviewPagePath(), page);
        EXPECT_EQ(prompt.openedUrls, V{page});

        V expected = c.previewFiles;
        expected.push_back(c.previewPage);
        std::sort(expected.begin(), expected.end());
        const Tree tree = ReadTree(PreviewFolder());
        EXPECT_EQ(Keys(tree), expected);
        // The same bytes as on the server, under the same names.
        for (const auto& [name, from] : c.expected) {
            const std::string flat = name.substr(name.rfind('/') + 1);
            if (from == "page" || !tree.count(flat))
                continue;
            const std::string source = from.substr(from.find(':') + 1);
            if (from.rfind("archive:", 0) == 0)
                EXPECT_EQ(tree.at(flat), Archive(source)) << flat;
            else if (from.rfind("media:", 0) == 0)
                EXPECT_EQ(tree.at(flat), Media(source)) << flat;
            else
                EXPECT_TRUE(LooksLikeGsm(tree.at(flat))) << flat;
        }
        // The page: template, three line feeds, a fragment naming files
        // without any directory.
        const std::string html = tree.at(c.previewPage);
        EXPECT_EQ(html.rfind(PageHead(c.kind), 0), 0u);
        EXPECT_EQ(html.find("vespernet"), std::string::npos);
        EXPECT_EQ(html.find("~bob"), std::string::npos);
        EXPECT_NE(html.find("archive=\"" + c.previewFiles[0] + "\""), std::string::npos);
        EXPECT_NE(html.find("<param name=cabbase value=\"" + c.previewFiles[1] + "\">"), std::string::npos);
        EXPECT_NE(html.find("<param name=\"path\" value=\"\">"), std::string::npos);
    }
}

} // namespace
