/*
 * Turns bitmap rows into colour values. ViewOf captures an image's header fields and pointers into
 * a DibView. DibPixelIndex reads one palette index. DibRowReader builds its colour lookup once,
 * then converts one picture row per call, counting rows from the top while memory rows count from
 * the bottom. 16- and 32-bit pixels are decoded through masks. The view holds raw pointers, so it
 * stays usable only while the image's block does.
 */
#include "image/DibRows.h"

#include <algorithm>
#include <cstring>

namespace vesper {

DibView ViewOf(const CImageData& image)
{
    DibView v;
    // An image without pixels gives the default view, whose IsValid is false.
    if (!image.HasPixels())
        return v;
    const BitmapInfoHeader* h = image.Header();
    v.width = image.m_width;
    v.height = image.m_height;
    v.bitsPerPixel = image.m_bitsPerPixel;
    v.stride = image.m_stride;
    v.compression = h->biCompression;
    v.bits = image.Bits();
    v.colourTable = image.ColourTable();
    v.colourCount = DibColourCount(*h);
    v.transparentIndex = image.m_transparentIndex;
    return v;
}

// No bounds are checked; x and memRow must be inside the view. For 1 bit the high bit is leftmost:
// x = 10 reads byte 1, bit 5.
int DibPixelIndex(const DibView& v, int x, int memRow)
{
    const uint8_t* row = v.bits + size_t(memRow) * v.stride;
    switch (v.bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    default: return -1;
    }
}

namespace {

// One channel of a bit-field pixel scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    // A zero mask would make the bit search below run forever, so it gives 0. Example: mask 0x7C00
    // gives shift 10 and max 31, so a field value of 16 becomes 16 * 255 / 31 = 131.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

// Masks (red, green, blue) for 16 and 32 bits.
void Masks(const DibView& v, uint32_t m[3])
{
    // With bit fields, the masks come from the table's first 12 bytes. Otherwise the defaults are
    // 5-5-5 for 16 bits and 8-8-8 for 32 bits.
    if (v.compression == 3 && v.colourTable) {
        for (int i = 0; i < 3; ++i)
            std::memcpy(&m[i], v.colourTable + i * 4, 4);
    } else if (v.bitsPerPixel == 16) {
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else {
        m[0] = 0xFF0000, m[1] = 0x00FF00, m[2] = 0x0000FF;
    }
}

} // namespace

DibRowReader::DibRowReader(const DibView& v) : m_view(v)
{
    // Every entry starts opaque black, so an index beyond colourCount still maps to a defined
    // colour.
    for (int i = 0; i < 256; ++i) {
        m_lut[i] = 0xFF000000u;
        if (i < v.colourCount && v.colourTable) {
            const uint8_t* e = v.colourTable + i * 4;
            m_lut[i] |= uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    // The copy is taken before the transparent entry is cleared; Rgb uses it, since it has no
    // alpha.
    std::copy(std::begin(m_lut), std::end(m_lut), std::begin(m_opaque));
    if (v.transparentIndex >= 0 && v.transparentIndex < 256)
        m_lut[v.transparentIndex] = 0;
    if (v.bitsPerPixel == 16 || v.bitsPerPixel == 32)
        Masks(v, m_masks);
}

void DibRowReader::Argb(int row, uint32_t* out) const
{
    const DibView& v = m_view;
    const int memRow = v.height - 1 - row;
    const uint8_t* src = v.bits + size_t(memRow) * v.stride;
    switch (v.bitsPerPixel) {
    case 8:
        for (int x = 0; x < v.width; ++x)
            out[x] = m_lut[src[x]];
        return;
    case 1:
    case 4:
        for (int x = 0; x < v.width; ++x)
            out[x] = m_lut[DibPixelIndex(v, x, memRow)];
        return;
    case 24:
        for (int x = 0; x < v.width; ++x, src += 3)
            out[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
        return;
    default: {
        const int bytes = v.bitsPerPixel / 8;
        for (int x = 0; x < v.width; ++x, src += bytes) {
            // 16- and 32-bit pixels are read little-endian, then scaled channel by channel.
            uint32_t px = bytes == 2 ? uint32_t(src[0] | src[1] << 8)
                                     : uint32_t(src[0] | src[1] << 8 | src[2] << 16 | uint32_t(src[3]) << 24);
            out[x] = 0xFF000000u | Channel(px, m_masks[0]) << 16 | Channel(px, m_masks[1]) << 8
                     | Channel(px, m_masks[2]);
        }
    }
    }
}

void DibRowReader::Rgb(int row, uint8_t* out) const
{
    const DibView& v = m_view;
    if (v.bitsPerPixel == 24) {
        const uint8_t* src = v.bits + size_t(v.height - 1 - row) * v.stride;
        for (int x = 0; x < v.width; ++x, src += 3, out += 3) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        }
        return;
    }
    if (v.bitsPerPixel <= 8) {
        const int memRow = v.height - 1 - row;
        for (int x = 0; x < v.width; ++x, out += 3) {
            const uint32_t c = m_opaque[DibPixelIndex(v, x, memRow)];
            out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
        }
        return;
    }
    // 16 and 32 bits go through Argb into a temporary row, and the alpha byte is dropped.
    std::vector<uint32_t> argb(static_cast<size_t>(v.width));
    Argb(row, argb.data());
    for (int x = 0; x < v.width; ++x, out += 3) {
        out[0] = uint8_t(argb[size_t(x)] >> 16);
        out[1] = uint8_t(argb[size_t(x)] >> 8);
        out[2] = uint8_t(argb[size_t(x)]);
    }
}

void DibRowToArgb(const DibView& v, int row, uint32_t* out)
{
    // Builds a whole lookup for one row; DibRowReader avoids this when many rows are converted.
    DibRowReader(v).Argb(row, out);
}

std::vector<uint32_t> DibToArgb(const DibView& v)
{
    std::vector<uint32_t> out;
    if (!v.IsValid())
        return out;
    out.resize(size_t(v.width) * size_t(v.height));
    const DibRowReader reader(v);
    // Row y fills values y * width onward, so the top row comes first.
    for (int y = 0; y < v.height; ++y)
        reader.Argb(y, out.data() + size_t(y) * v.width);
    return out;
}

} // namespace vesper
