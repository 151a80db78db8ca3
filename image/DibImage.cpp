/*
 * A bitmap handled through one body object, chosen by a type code or the file name's extension.
 * Load makes or reuses the body and calls its Read, and Write calls the body's writer. The getters
 * and setters forward to the body; without one they return 0, -1 or null, or do nothing. Create
 * makes a BMP body only when none exists. Resize builds a resampled block from the body's header
 * and table and hands it back to the same body.
 */
#include "image/DibImage.h"

#include "image/BmpImage.h"
#include "image/GifImage.h"
#include "image/JpegImage.h"
#include "image/DibRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vesper {

namespace {

// kExtensions must stay in case-insensitive order for the binary search.
struct ExtensionEntry {
    const char* extension;
    int type;
};
// Sorted: searched by binary search.
const ExtensionEntry kExtensions[] = {{"BMP", ImageBmp}, {"GIF", ImageGif}, {"JPG", ImageJpeg}};

} // namespace

// Example: "photo.jpg" first probes "GIF", moves up past it and matches "JPG". "photo.jpeg" and
// "photo." give ImageUnknown.
int ImageTypeOfName(const std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size())
        return ImageUnknown;
    const char* ext = name.c_str() + dot + 1;
    int lo = 0, hi = int(std::size(kExtensions)) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int cmp = strcasecmp(ext, kExtensions[mid].extension);
        if (cmp == 0)
            return kExtensions[mid].type;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return ImageUnknown;
}

CDibImage::CDibImage() = default;
CDibImage::~CDibImage() = default;

int CDibImage::GetStride() const { return m_body ? m_body->m_stride : 0; }
int CDibImage::GetWidth() const { return m_body ? m_body->m_width : 0; }
int CDibImage::GetHeight() const { return m_body ? m_body->m_height : 0; }
int CDibImage::GetBitsPerPixel() const { return m_body ? m_body->m_bitsPerPixel : 0; }
int CDibImage::GetFlags() const { return m_body ? m_body->m_flags : 0; }
int CDibImage::IsInside(int x, int y) const { return m_body ? m_body->IsInside(x, y) : 0; }

// An existing body is kept whatever its type; only a missing one becomes a BMP body.
int CDibImage::Create(int width, int height, int bitsPerPixel, int flags)
{
    if (!m_body) {
        m_body = std::make_unique<CBmpImage>();
        m_type = ImageBmp;
    }
    return m_body->Create(width, height, bitsPerPixel, flags);
}

int CDibImage::CreateBody(const std::string& name, int& type)
{
    // The old body is dropped before the switch, so an unknown type leaves no body. m_type is then
    // left as it was.
    m_body.reset();
    switch (type) {
    case ImageBmp: m_body = std::make_unique<CBmpImage>(name); break;
    case ImageJpeg: m_body = std::make_unique<CJpegImage>(name); break;
    case ImageGif: m_body = std::make_unique<CGifImage>(name); break;
    default: return 0;
    }
    m_type = type;
    return 1;
}

int CDibImage::GetPixelIndex(int x, int y) const { return m_body ? m_body->GetPixelIndex(x, y) : -1; }
int CDibImage::GetPixelRGB(int x, int y, int* r, int* g, int* b) const
{
    return m_body ? m_body->GetPixelRGB(x, y, r, g, b) : 0;
}
int CDibImage::SetPixelIndex(int x, int y, int index) { return m_body ? m_body->SetPixelIndex(x, y, index) : 0; }
int CDibImage::SetPixelRGB(int x, int y, int r, int g, int b)
{
    return m_body ? m_body->SetPixelRGB(x, y, r, g, b) : 0;
}
void CDibImage::SetPalette(int count, const uint8_t* reds, const uint8_t* greens, const uint8_t* blues)
{
    if (m_body)
        m_body->SetPalette(count, reds, greens, blues);
}
void CDibImage::SetPaletteEntries(int count, const uint8_t* entries)
{
    if (m_body)
        m_body->SetPaletteEntries(count, entries);
}
void CDibImage::SetPaletteObject(const PalettePtr& palette)
{
    if (m_body)
        m_body->SetPaletteObject(palette);
}
PalettePtr CDibImage::GetPalette() const { return m_body ? m_body->GetPalette() : nullptr; }
bool CDibImage::IsValid() const { return m_body && m_body->HasPixels(); }
uint8_t* CDibImage::GetBits() const { return m_body ? m_body->Bits() : nullptr; }

// The current body is reused only for the same type; otherwise a new one is made. An unknown
// extension therefore leaves no body, and IsValid turns false. Read's result is not checked.
void CDibImage::Load(const std::string& name, int type)
{
    m_fileName = name;
    if (type == ImageUnknown)
        type = ImageTypeOfName(name);
    if ((m_body && type == m_type) || CreateBody(name, type))
        m_body->Read(name);
}

int CDibImage::Write(const std::string& name)
{
    return m_body ? m_body->Write(name) : 0;
}

void CDibImage::Resize(int width, int height)
{
    if (!IsValid() || width <= 0 || height <= 0)
        return;
    CImageFile& src = *m_body;
    // The same size returns at once, leaving the block untouched.
    if (width == src.m_width && height == src.m_height)
        return;
    const int bpp = src.m_bitsPerPixel;
    const int64_t imageBytes = DibImageBytes(width, height, bpp);
    if (imageBytes < 0)
        return;
    // Room is made for the full 2^bpp table, or kColourTableBytes if that is larger. For example,
    // 4 bits gives 64 bytes. Only the source's actual table is copied below.
    const int tableBytes = bpp <= 8 ? 4 << bpp : 0;
    const size_t total = size_t(kInfoHeaderSize + std::max(tableBytes, kColourTableBytes) + imageBytes);
    auto* block = static_cast<uint8_t*>(std::calloc(1, total));
    if (!block)
        return;
    std::memcpy(block, src.Block(), size_t(kInfoHeaderSize + DibTableBytes(*src.Header())));
    auto* h = reinterpret_cast<BitmapInfoHeader*>(block);
    h->biWidth = width;
    h->biHeight = height;
    h->biSizeImage = uint32_t(imageBytes);
    const int dstStride = int(DibStride(width, bpp));
    // Pixels start after the table as the copied header sizes it, matching where the body will
    // look for them.
    uint8_t* dstBits = block + kInfoHeaderSize + DibTableBytes(*h);

    // Source column of every destination column, once.
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        column[size_t(x)] = StretchSource(x, src.m_width, width);
    const DibView view = ViewOf(src);
    const int bytes = bpp / 8;
    for (int y = 0; y < height; ++y) {
        // Picture rows count from the top; memory rows from the bottom.
        const int srcMemRow = src.m_height - 1 - StretchSource(y, src.m_height, height);
        const uint8_t* s = src.Bits() + size_t(srcMemRow) * src.m_stride;
        uint8_t* d = dstBits + size_t(height - 1 - y) * dstStride;
        if (bpp == 8) {
            for (int x = 0; x < width; ++x)
                d[x] = s[column[size_t(x)]];
        } else if (bpp < 8) {
            for (int x = 0; x < width; ++x) {
                int index = DibPixelIndex(view, column[size_t(x)], srcMemRow);
                if (bpp == 1)
                    d[x >> 3] |= uint8_t(index << (7 - (x & 7)));
                else
                    d[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
            }
        } else {
            // For 16, 24 and 32 bits, whole pixels of bpp / 8 bytes are copied.
            for (int x = 0; x < width; ++x)
                std::memcpy(d + size_t(x) * bytes, s + size_t(column[size_t(x)]) * bytes, size_t(bytes));
        }
    }
    // view and s point into the old block, so the body takes the new block only after the last row
    // is built.
    src.AdoptBlock(block, total);
}

} // namespace vesper
