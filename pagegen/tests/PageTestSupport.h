#pragma once
// A throw-away program directory and small projects built field by field,
// so the page tests need no pictures.

#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "common/TextFile.h"
#include "document/VesperAuthorDoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace pagetest {

class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vesper-pagegen-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        vesper::SetProgramDir(m_dir);
    }
    void TearDown() override
    {
        vesper::SetProgramDir("");
        std::filesystem::remove_all(m_dir);
    }

    // "Vesper.ini" holding only the package setting.
    void SetPackage(const std::string& pkg)
    {
        ASSERT_TRUE(vesper::WriteTextFile(m_dir + "Vesper.ini",
                                          "[INFORMATION]\nPackage = " + pkg + "\n"));
    }

    std::string ReadBytes(const std::string& name) const
    {
        std::string bytes;
        EXPECT_TRUE(vesper::ReadFileBytes(m_dir + name, bytes)) << name;
        return bytes;
    }

    std::string m_dir;
    vesper::RecordingPrompt m_prompt;
    vesper::ScopedUserPrompt m_scope{m_prompt};
};

inline std::unique_ptr<CVesperAuthorDoc> MakeDoc(int kind)
{
    auto doc = std::make_unique<CVesperAuthorDoc>();
    doc->m_kind = kind;
    const KindInfo* info = GetKindInfo(kind);
    doc->m_className = info->className;
    doc->m_archive = info->archive;
    return doc;
}

// Appends an entry with its slider (at `time`) and check box.
inline CProjectItem& AddEntry(CVesperAuthorDoc& doc, const std::string& file, int time = 0,
                              const std::string& text = "", const std::string& url = "",
                              int included = 0)
{
    auto item = std::make_unique<CProjectItem>();
    item->m_dir = "/pics/";
    item->m_file = file;
    item->m_media = MediaOfFile(file);
    item->m_text = text;
    item->m_url = url;
    item->m_time = time;
    item->m_included = included;
    item->m_distortion = 0.927;
    CTimeSlider slider;
    slider.pos = time;
    doc.m_items.push_back(std::move(item));
    doc.m_timeSliders.push_back(slider);
    doc.m_includeBoxes.push_back(included);
    return *doc.m_items.back();
}

// A hot spot on entry `entry`, the way the hot spot dialog adds it.
inline void AddSpot(CVesperAuthorDoc& doc, int entry, int x, int y, const std::string& title,
                    const std::string& target, int link, int targetItem = -1,
                    const std::string& frame = "", int popupWidth = 0, int popupHeight = 0)
{
    doc.AddHotspot(entry, x, y, title, target, link, popupWidth, popupHeight, frame, targetItem);
}

// True when `line` + "\n" is a whole line of `text`.
inline bool HasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

} // namespace pagetest
