/*
 * Sizes, allocates and edits device-independent bitmaps held as one block of header, colour table
 * and pixels, all limited by a process-wide byte cap. Create sizes the block with DibImageBytes,
 * allocates it zeroed, writes the header and standard colours, then AdoptBlock calls
 * SetFieldsFromHeader to derive width, depth, stride and the pixel pointer. Pixel accessors index
 * rows from the bottom of memory. Every palette setter ends in SetPaletteObject, which marks the
 * picture indexed and mirrors the palette into the colour table.
 */
#include "image/ImageData.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vesper {

namespace {
// Atomic so the cap can be read and changed from different threads without a data race.
std::atomic<int64_t> g_maxImageBytes{kDefaultMaxImageBytes};
}

int64_t MaxImageBytes() { return g_maxImageBytes.load(); }
void SetMaxImageBytes(int64_t bytes) { g_maxImageBytes.store(bytes); }

int64_t DibStride(int64_t width, int bitsPerPixel)
{
    if (width <= 0 || width > (1LL << 31) || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return -1;
    // Bits are rounded up to whole 32-bit words, for example 24 bpp at width 3 gives (72 + 31) /
    // 32 = 3 words, so 12 bytes, and 1 bpp at width 1 still takes 4 bytes.
    return ((bitsPerPixel * width + 31) / 32) * 4;
}

int64_t DibImageBytes(int64_t width, int64_t height, int bitsPerPixel)
{
    int64_t stride = DibStride(width, bitsPerPixel);
    if (stride < 0 || height <= 0 || height > (1LL << 31))
        return -1;
    // Dividing the cap instead of multiplying avoids overflow; with the default 256 MiB cap and
    // height 1024, a stride above 262144 is refused.
    if (stride > MaxImageBytes() / height)
        return -1;
    return stride * height;
}

void InitInfoHeader(BitmapInfoHeader* h, int width, int height, int bitsPerPixel, int64_t imageBytes)
{
    *h = BitmapInfoHeader{};
    h->biSize = kInfoHeaderSize;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = uint16_t(bitsPerPixel);
    h->biSizeImage = uint32_t(imageBytes);
}

int DibColourCount(const BitmapInfoHeader& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed > 256 ? 256 : int(h.biClrUsed);
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

const uint8_t kStandardColours[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

int CPalette::NearestIndex(int r, int g, int b) const
{
    int best = -1;
    int bestDistance = 0x7fffffff;
    for (size_t i = 0; i < entries.size(); ++i) {
        int dr = entries[i].red - r, dg = entries[i].green - g, db = entries[i].blue - b;
        // Three squared differences of byte-range colours stay well inside int; strict less-than
        // keeps the earliest of equal entries.
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

void CImageData::FreeBlock::operator()(uint8_t* p) const { std::free(p); }

CImageData::~CImageData() = default;

void CImageData::Clear()
{
    m_info.reset();
    m_infoSize = 0;
    m_bits = nullptr;
    m_palette.reset();
    m_width = m_height = m_bitsPerPixel = m_stride = 0;
}

int CImageData::IsInside(int x, int y) const
{
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

int CImageData::Create(int width, int height, int bitsPerPixel, int flags)
{
    Clear();
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16
        && bitsPerPixel != 24 && bitsPerPixel != 32)
        return 0;
    int64_t imageBytes = DibImageBytes(width, height, bitsPerPixel);
    if (imageBytes < 0)
        return 0;
    // The full 1024-byte table is always reserved; for depths with no table the pixels start right
    // after the header and that room sits unused at the end.
    size_t size = size_t(kInfoHeaderSize + kColourTableBytes + imageBytes);
    auto* block = static_cast<uint8_t*>(std::calloc(1, size));
    if (!block)
        return 0;
    auto* h = reinterpret_cast<BitmapInfoHeader*>(block);
    InitInfoHeader(h, width, height, bitsPerPixel, imageBytes);
    // 1-bit pictures keep biClrUsed 0 and still get 2 entries from DibColourCount.
    h->biClrUsed = bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
    // Only the table's own entries: past them lie the pixels, which start
    // blank.
    uint8_t* table = block + kInfoHeaderSize;
    for (int i = 0, n = DibColourCount(*h); i < n; ++i) {
        // The table stores blue, green, red while kStandardColours is red, green, blue; i % 16
        // repeats the 16 colours across all 256 entries, and calloc already left the fourth byte
        // 0.
        table[i * 4 + 0] = kStandardColours[i % 16][2];
        table[i * 4 + 1] = kStandardColours[i % 16][1];
        table[i * 4 + 2] = kStandardColours[i % 16][0];
    }
    AdoptBlock(block, size);
    // A flags value of -1 picks the default: 0 for up to 8 bits, 2 above.
    m_flags = flags != -1 ? flags : bitsPerPixel <= 8 ? 0 : 2;
    return m_stride;
}

void CImageData::AdoptBlock(uint8_t* block, size_t size)
{
    m_info.reset(block);
    m_infoSize = size;
    SetFieldsFromHeader();
}

uint8_t* CImageData::ReleaseBlock(size_t* size)
{
    *size = m_infoSize;
    // Releasing first empties m_info, so the Clear call resets the fields without freeing the
    // handed-over block.
    uint8_t* block = m_info.release();
    Clear();
    return block;
}

void CImageData::SetFieldsFromHeader()
{
    const BitmapInfoHeader* h = Header();
    m_width = h->biWidth;
    m_height = h->biHeight;
    m_bitsPerPixel = h->biBitCount;
    m_stride = int(DibStride(m_width, m_bitsPerPixel));
    // An 8-bit header counts 256 entries, so pixels start 1024 bytes after the header; bit-field
    // headers without colours get 12 bytes for their three 4-byte masks.
    int tableBytes = DibColourCount(*h) * 4;
    if (h->biCompression == 3 && tableBytes == 0)
        tableBytes = 12;
    m_bits = m_info.get() + h->biSize + tableBytes;
}

int CImageData::GetPixelIndex(int x, int y) const
{
    if (!m_bits || !IsInside(x, y) || m_bitsPerPixel > 8)
        return -1;
    // For 8 bpp with stride 12, pixel (5, 2) is byte 2 * 12 + 5 = 29; y counts memory rows, so y =
    // 0 is the bottom row.
    return m_bits[size_t(y) * m_stride + (size_t(x) * m_bitsPerPixel) / 8];
}

int CImageData::GetPixelRGB(int x, int y, int* r, int* g, int* b) const
{
    if (!m_bits || !IsInside(x, y))
        return 0;
    // A palette object, not the depth, decides whether the pixel is looked up as an index.
    if (m_palette) {
        int index = GetPixelIndex(x, y);
        if (index < 0 || index > 255 || size_t(index) >= m_palette->entries.size())
            return 0;
        const PaletteEntry& e = m_palette->entries[index];
        *r = e.red;
        *g = e.green;
        *b = e.blue;
        return 1;
    }
    if (m_bitsPerPixel < 24)
        return 0;
    const uint8_t* p = m_bits + size_t(y) * m_stride + size_t(x) * (m_bitsPerPixel / 8);
    *b = p[0];
    *g = p[1];
    *r = p[2];
    return 1;
}

int CImageData::SetPixelIndex(int x, int y, int index)
{
    if (!m_bits || !IsInside(x, y) || m_bitsPerPixel > 8)
        return 0;
    m_bits[size_t(y) * m_stride + (size_t(x) * m_bitsPerPixel) / 8] = uint8_t(index);
    return 1;
}

int CImageData::SetPixelRGB(int x, int y, int r, int g, int b)
{
    if (!m_bits || !IsInside(x, y))
        return 0;
    // Bit 0 is set by SetPaletteObject, so RGB writes on indexed pictures store the nearest
    // palette entry.
    if (m_flags & 1) {
        if (!m_palette)
            return 0;
        int index = m_palette->NearestIndex(r, g, b);
        return index < 0 ? 0 : SetPixelIndex(x, y, index);
    }
    if (m_bitsPerPixel < 24)
        return 0;
    uint8_t* p = m_bits + size_t(y) * m_stride + size_t(x) * (m_bitsPerPixel / 8);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    return 1;
}

int CImageData::Read(const std::string&) { return 0; }
int CImageData::Write(const std::string&) { return 0; }

void CImageData::SetPalette(int count, const uint8_t* reds, const uint8_t* greens,
                            const uint8_t* blues)
{
    // Missing channels fall back in turn, so passing only reds gives a grey ramp of equal red,
    // green and blue.
    if (!greens)
        greens = reds;
    if (!blues)
        blues = greens;
    auto palette = std::make_shared<CPalette>();
    count = std::clamp(count, 0, 256);
    palette->entries.resize(size_t(count));
    // With null reds the palette keeps its count but every entry stays zero.
    for (int i = 0; i < count && reds; ++i)
        palette->entries[size_t(i)] = {reds[i], greens[i], blues[i], 0};
    SetPaletteObject(palette);
}

void CImageData::SetPaletteEntries(int count, const uint8_t* entries)
{
    uint8_t r[256], g[256], b[256];
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i) {
        r[i] = entries[i * 4];
        g[i] = entries[i * 4 + 1];
        b[i] = entries[i * 4 + 2];
    }
    SetPalette(count, r, g, b);
}

void CImageData::SetPaletteObject(const PalettePtr& palette)
{
    m_palette = palette;
    // Sets both low bits, turning on palette lookup for RGB writes.
    m_flags |= 3;
    CopyPaletteToTable();
}

void CImageData::CopyPaletteToTable()
{
    if (!m_info)
        return;
    const BitmapInfoHeader* h = Header();
    // A bit-field header keeps its masks where the table would be, so nothing is written over
    // them.
    if (h->biCompression == 3)
        return;
    int count = std::min(DibColourCount(*h), 256);
    uint8_t* table = ColourTable();
    for (int i = 0; i < count; ++i) {
        uint8_t r, g, b;
        if (m_palette) {
            // A palette shorter than the table leaves the remaining table entries as they were.
            if (size_t(i) >= m_palette->entries.size())
                break;
            const PaletteEntry& e = m_palette->entries[size_t(i)];
            r = e.red, g = e.green, b = e.blue;
        } else {
            r = kStandardColours[i % 16][0], g = kStandardColours[i % 16][1],
            b = kStandardColours[i % 16][2];
        }
        table[i * 4] = b;
        table[i * 4 + 1] = g;
        table[i * 4 + 2] = r;
        table[i * 4 + 3] = 0;
    }
}

} // namespace vesper
