// Entry pictures through the picture object: ".jpg"/".gif" entries are
// boxed to the thumbnail box and shrunk to at most 800 pixels wide; the
// placeholders of sounds and videos load as they are.

#include "document/VesperAuthorDoc.h"

namespace {

CVesperAuthorDoc::PictureLoader g_loader;

} // namespace

CVesperAuthorDoc::LoadedPicture LoadPictureWithPixDib(const std::string&, int, int, int)
{
    return {}; // the picture object is wired in when the image library lands
}

void CVesperAuthorDoc::SetPictureLoader(PictureLoader loader) { g_loader = std::move(loader); }

CVesperAuthorDoc::LoadedPicture CVesperAuthorDoc::LoadPicture(const std::string& path, int media,
                                                              int boxWidth, int boxHeight) const
{
    if (g_loader)
        return g_loader(path, media, boxWidth, boxHeight);
    return LoadPictureWithPixDib(path, media, boxWidth, boxHeight);
}
