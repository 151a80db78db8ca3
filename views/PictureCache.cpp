/*
 * Turns project items' bitmaps into QImages and keeps them in a map keyed by the bitmap's address,
 * with one image and one scaled pixmap for each kind. Find creates an entry or checks an existing
 * one, Image converts each kind on its first request, and Scaled builds on Image, so callers need
 * no set-up order. Entries stay until Prune drops those whose bitmap is gone or Clear empties the
 * map. ThePictureCache hands out a single function-local instance.
 */
#include "views/PictureCache.h"

#include "document/VesperAuthorDoc.h"
#include "image/DibRows.h"
#include "image/PixDib.h"

#include <cstring>

QImage ImageOfDib(const vesper::CPixDib& dib)
{
    // An invalid view yields a null image, which Image still marks as made, so the conversion is
    // not tried again for that entry.
    const vesper::DibView v = dib.GetView();
    if (!v.IsValid())
        return {};
    QImage image(v.width, v.height, QImage::Format_ARGB32);
    // A QImage is null when its allocation fails, for example for a huge bitmap, so nothing is
    // written through null scan lines.
    if (image.isNull())
        return {};
    vesper::DibRowReader reader(v);
    // Each row is written straight into the image's scan line as 32-bit ARGB, with one reader call
    // per row.
    for (int row = 0; row < v.height; ++row)
        reader.Argb(row, reinterpret_cast<uint32_t*>(image.scanLine(row)));
    return image;
}

CPictureCache::Entry* CPictureCache::Find(const CProjectItem& item)
{
    const std::shared_ptr<CPixDib>& owner = item.m_picture;
    if (!owner)
        return nullptr;
    auto it = m_entries.find(owner.get());
    // lock() returns empty once the old picture is destroyed, so an expired entry at a reused
    // address also fails this comparison and is replaced.
    if (it != m_entries.end() && it->second.owner.lock() != owner) {
        m_entries.erase(it); // a new picture at an old address
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        Entry e;
        e.owner = owner;
        it = m_entries.emplace(owner.get(), std::move(e)).first;
    }
    return &it->second;
}

const QImage& CPictureCache::Image(const CProjectItem& item, Which which)
{
    static const QImage none;
    Entry* e = Find(item);
    if (!e)
        return none;
    // made is kept apart from isNull so that a bitmap that converts to a null image is not
    // converted again on every call.
    if (!e->made[which]) {
        // Display falls back to the full picture when the item has no display bitmap, and both
        // kinds live in the entry keyed by m_picture.
        const CPixDib* dib = which == Display && item.m_display ? item.m_display : item.m_picture.get();
        e->image[which] = ImageOfDib(*dib);
        e->made[which] = true;
    }
    return e->image[which];
}

const QPixmap& CPictureCache::Scaled(const CProjectItem& item, Which which, QSize size)
{
    static const QPixmap none;
    const QImage& image = Image(item, which);
    if (image.isNull() || size.isEmpty())
        return none;
    // Find returns an entry here, because Image just produced a non-null image, which requires
    // one.
    Entry* e = Find(item);
    QPixmap& scaled = e->scaled[which];
    // One scaled copy is kept per kind: asking for 64x64 and then 128x128 rescales both times,
    // while repeated 128x128 requests reuse the copy.
    if (scaled.size() != size) {
        // An equal size only needs conversion to a pixmap, so smooth filtering is used only when
        // the size really changes.
        const auto mode = image.size() == size ? Qt::FastTransformation : Qt::SmoothTransformation;
        scaled = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, mode));
    }
    return scaled;
}

QSize CPictureCache::PictureSize(const CProjectItem& item, Which which)
{
    // Uses the same Display fallback as Image but reads the item directly, without touching the
    // cache.
    const CPixDib* dib = which == Display && item.m_display ? item.m_display : item.m_picture.get();
    if (!dib || !dib->IsValid())
        return {};
    int w = 0, h = 0;
    dib->GetSize(w, h);
    return QSize(w, h);
}

void CPictureCache::Prune()
{
    // erase returns the following iterator, so the loop advances without using an invalidated one.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.owner.expired() ? m_entries.erase(it) : std::next(it);
}

CPictureCache& ThePictureCache()
{
    static CPictureCache cache;
    return cache;
}
