#pragma once
// QImages of the entries' pictures, made once per picture and shared by the
// strip and the composition view. An entry's picture is converted on first
// use; the image goes when the picture does (keyed by the owning pointer,
// checked through a weak reference so a reused address is never mistaken
// for the old picture). Scaled copies are kept for the last size asked.

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <memory>
#include <unordered_map>

namespace vesper { class CPixDib; }
class CProjectItem;

// A QImage of a bitmap (ARGB32, transparent index clear); null when invalid.
QImage ImageOfDib(const vesper::CPixDib& dib);

class CPictureCache {
public:
    enum Which { Full, Display }; // m_picture, or m_display (the thumbnail box)

    // The image of an entry's picture; null when it has none.
    const QImage& Image(const CProjectItem& item, Which which);
    // The same scaled to `size` (smoothly), cached until another size is asked.
    const QPixmap& Scaled(const CProjectItem& item, Which which, QSize size);
    // Size of the picture as drawn (the bitmap's own size); empty when none.
    QSize PictureSize(const CProjectItem& item, Which which);

    // Drops images of pictures that no longer exist.
    void Prune();
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<vesper::CPixDib> owner;
        QImage image[2];
        QPixmap scaled[2];
        bool made[2] = {false, false};
    };
    Entry* Find(const CProjectItem& item);

    std::unordered_map<const vesper::CPixDib*, Entry> m_entries;
};

// The program's one cache.
CPictureCache& ThePictureCache();
