/*
 * Decides which commands are enabled, checkable and checked, using the open document and the kind
 * value from CurrentKind(). The document-only commands run only after that check passes. When a
 * document is present, every id not named in the switch is enabled, including unknown ids.
 */
#include "document/Commands.h"

#include "document/VesperAuthorDoc.h"

namespace {

// Linear scan of the listed kinds; an empty list never matches.
bool KindIs(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}

} // namespace

CommandState GetCommandState(const CVesperAuthorDoc* doc, int id)
{
    CommandState s;
    if (!doc)
        return s;
    const int kind = CurrentKind();
    s.enabled = true;
    switch (id) {
    case ID_IMAGE_EDIT:
        s.enabled = KindIs(kind, {SlideShow, Banner});
        break;
    case ID_OPTION_URL:
        s.enabled = KindIs(kind, {SlideShow, Banner});
        s.checkable = true;
        s.checked = doc->m_showUrl != 0;
        break;
    case ID_OPTION_VCR:
        s.enabled = kind == SlideShow;
        s.checkable = true;
        s.checked = doc->m_showVcr != 0;
        break;
    case ID_OPTION_TEXT:
        s.enabled = KindIs(kind, {SlideShow, Banner});
        s.checkable = true;
        s.checked = doc->m_showText != 0;
        break;
    case ID_OPTION_AUDIO:
        s.enabled = KindIs(kind, {SlideShow, Banner, Panorama, Motion});
        s.checkable = true;
        s.checked = doc->m_playAudio != 0;
        break;
    case ID_BACKGROUND_AUDIO:
        s.enabled = KindIs(kind, {SlideShow, Panorama, Motion});
        break;
    case ID_ORIGINAL_SIZE:
        s.enabled = kind == Panorama;
        s.checkable = true;
        s.checked = doc->m_originalSize != 0;
        break;
    case ID_MODE_COMPOSITION:
    case ID_MODE_SELECTION:
    case ID_MODE_EDIT:
        s.checkable = true;
        // The three mode ids are consecutive, so the offset gives 0, 1 or 2: ID_MODE_SELECTION
        // 32809 minus 32808 is 1, so it is checked when m_mode is 1.
        s.checked = doc->m_mode == id - ID_MODE_COMPOSITION;
        break;
    case ID_SHOW_MAIN_VIEW:
        s.checkable = true;
        s.checked = doc->m_mainViewShown != 0;
        break;
    case ID_SHOW_HTML_VIEW:
        s.checkable = true;
        s.checked = doc->m_htmlViewShown != 0;
        break;
    default:
        break;
    }
    return s;
}

bool RunDocumentCommand(CVesperAuthorDoc& doc, int id)
{
    // The enable rule gates running as well, so ID_OPTION_VCR, for example, toggles only when the
    // kind is SlideShow.
    if (!GetCommandState(&doc, id).enabled)
        return false;
    switch (id) {
    case ID_OPTION_URL: doc.ToggleUrl(); return true;
    case ID_OPTION_VCR: doc.ToggleVcr(); return true;
    case ID_OPTION_TEXT: doc.ToggleText(); return true;
    case ID_OPTION_AUDIO: doc.ToggleAudio(); return true;
    case ID_ORIGINAL_SIZE: doc.ToggleOriginalSize(); return true;
    case ID_MODE_COMPOSITION: doc.SetMode(0); return true;
    case ID_MODE_SELECTION: doc.SetMode(1); return true;
    case ID_MODE_EDIT: doc.SetMode(2); return true;
    case ID_REVERSE_MOTION: doc.ReverseItems(); return true;
    // Enabled ids that are handled elsewhere, such as ID_IMAGE_EDIT or ID_BACKGROUND_AUDIO, land
    // here and return false.
    default: return false;
    }
}
