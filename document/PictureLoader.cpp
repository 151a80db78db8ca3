// Entry pictures through the picture object: ".jpg"/".gif" entries are
// boxed to the thumbnail box and shrunk to at most 800 pixels wide; the
// placeholders of sounds and videos load as they are.

#include "document/VesperAuthorDoc.h"

#include "image/PixDib.h"

namespace {

CVesperAuthorDoc::PictureLoader g_loader;

} // namespace

CVesperAuthorDoc::LoadedPicture LoadPictureWithPixDib(const std::string& path, int media,
                                                      int boxWidth, int boxHeight)
{
    auto picture = std::make_shared<CPixDib>();
    if (media == MediaImage) {
        picture->SetBoxSize(boxWidth, boxHeight);
        picture->SetMaxSize(800, 0);
    }
    if (!picture->Load(path) || !picture->IsValid())
        return {};
    CVesperAuthorDoc::LoadedPicture loaded;
    loaded.ok = true;
    loaded.picture = picture;
    loaded.display = picture->GetBoxImage() ? picture->GetBoxImage() : picture.get();
    picture->GetSize(loaded.size.cx, loaded.size.cy);
    return loaded;
}

void CVesperAuthorDoc::SetPictureLoader(PictureLoader loader) { g_loader = std::move(loader); }

CVesperAuthorDoc::LoadedPicture CVesperAuthorDoc::LoadPicture(const std::string& path, int media,
                                                              int boxWidth, int boxHeight) const
{
    if (g_loader)
        return g_loader(path, media, boxWidth, boxHeight);
    return LoadPictureWithPixDib(path, media, boxWidth, boxHeight);
}
