#pragma once
// The applet fragment of each page kind: the applet element with all its
// parameters (and, for the panorama and the audio page, the script block
// before it), written into the kind's temporary file in the program
// directory ("showwindow.tmp", "banner.tmp", "panorama.tmp", "motion.tmp",
// "audio.tmp") with CR LF line ends. The HTML view shows the same text and
// the publish and preview jobs join it with the kind's sample template.
//
// Every string that lands inside a quoted attribute value is written with
// '"', '<' and '>' as entities, so a text such as Say "cheese" cannot cut the
// element short; '&' is left alone so that entities a user types still work.

#include <string>
#include <string_view>

class CVesperAuthorDoc;

namespace vesper {

// Where a page finds its files: below the server's directories, or all in
// the page's own folder (the local preview: archive, cabbase and path name
// files without any directory, path being "").
enum class PageLayout { Server, Flat };

// The fragment texts ("\n" line ends). They read the model as the writers
// do; a project without entries gives a fragment without per-entry lines
// (no first entry: not a GIF project, distortion 0).
std::string SlideShowFragment(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);
std::string BannerFragment(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);
std::string PanoramaFragment(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);
std::string MotionFragment(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);
std::string AudioFragment(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);

// The fragment of doc.m_kind; "" for no valid kind.
std::string FragmentOfKind(CVesperAuthorDoc& doc, PageLayout layout = PageLayout::Server);

// The writers: the fragment into ProgramDir() + the kind's temporary file.
// False when the file cannot be written (no message: the caller's later
// steps find what is missing).
bool WriteSlideShowPage(CVesperAuthorDoc& doc);
bool WriteBannerPage(CVesperAuthorDoc& doc);
bool WritePanoramaPage(CVesperAuthorDoc& doc);
bool WriteMotionPage(CVesperAuthorDoc& doc);
bool WriteAudioPage(CVesperAuthorDoc& doc);

// The writer of doc.m_kind. False for no valid kind or a failed write.
bool WritePageOfKind(CVesperAuthorDoc& doc);

// What a page needs: at least one entry, and for a panorama at least one
// picture entry.
bool CanWritePage(const CVesperAuthorDoc& doc);

// "Show Html View" and the jobs: unless CanWritePage, shows "You have no
// file selected." and returns false. Otherwise runs the writer of the kind,
// loads the fragment file into doc.m_textBuffer and makes it read-only. False
// when the temporary file could not be written (the buffer gets the fragment
// anyway).
bool RefreshHtmlText(CVesperAuthorDoc& doc);

// '"' -> "&quot;", '<' -> "&lt;", '>' -> "&gt;"; everything else as it is.
std::string EscapeAttributeValue(std::string_view text);

// Key "Package" of section "INFORMATION" of "Vesper.ini" ("" when missing),
// with one trailing "." removed.
std::string ReadPackageSetting();

// Script blocks and the audio player table, as they stand in the fragments.
std::string PanoramaScript();
std::string AudioScript(const std::string& audioName, int count);

} // namespace vesper
