/*
 * CPixDib keeps each picture in one block freed with std::free, laid out as header, colour table
 * and pixel rows, and Adopt points m_header, m_colourTable and m_bits into it once a loader has
 * built or received that block. Load picks the reader from the name's last three letters: BMP
 * reads a whole block, PCX copies decoded rows into a new block, and GIF and JPG go through
 * CDibImage, whose block is taken over after resizing. Fit and shrink sizes set before Load become
 * a target size in PlanSize, and box mode then builds a separate 24-bit thumbnail in MakeBox.
 * Clear drops the picture but keeps the mode fields, so the modes set before Load still apply.
 */
#include "image/PixDib.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "image/BmpImage.h"
#include "image/DibImage.h"
#include "image/JpegImage.h"
#include "image/PixPcx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vesper {

namespace {

constexpr uint32_t kBoxBackground = 0xE6EBFA;   // red 230, green 235, blue 250

// A zeroed block for a picture of this size; null when refused.
uint8_t* NewBlock(int width, int height, int bpp, int colourCount, size_t* total)
{
    // A negative byte count marks a size DibImageBytes refuses, and nothing is allocated then.
    const int64_t imageBytes = DibImageBytes(width, height, bpp);
    if (imageBytes < 0)
        return nullptr;
    *total = size_t(kInfoHeaderSize + colourCount * 4 + imageBytes);
    // calloc zeroes the block, so every pixel starts at index 0 and table entries that are not
    // filled stay black.
    auto* block = static_cast<uint8_t*>(std::calloc(1, *total));
    if (!block)
        return nullptr;
    InitInfoHeader(reinterpret_cast<BitmapInfoHeader*>(block), width, height, bpp, imageBytes);
    return block;
}

// Only 1, 4 and 8 bits get a colour table (2, 16 or 256 entries); any other depth gives 0, and its
// pixels follow the header directly.
int PowerColours(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 ? 1 << bpp : 0; }

// Truncated floating-point a / b * c, at least 1.
int Scaled(int a, int b, int c) { return std::max(1, int(double(a) / b * c)); }

} // namespace

// std::free matches the calloc in NewBlock and the malloc in SaveAs.
void CPixDib::FreeBlock::operator()(uint8_t* p) const { std::free(p); }

CPixDib::CPixDib(int grayscale) : m_grayscale(grayscale) {}
CPixDib::~CPixDib() = default;

// The fit, box and shrink settings, scales and original size are left as they are, so modes set
// before Load survive the Clear that Load does.
void CPixDib::Clear()
{
    m_block.reset();
    m_header = nullptr;
    m_colourTable = nullptr;
    m_bits = nullptr;
    m_imageSize = 0;
    m_colourCount = 0;
    m_palette.clear();
    m_paletteBuilt = 0;
    m_transparentIndex = -1;
    m_boxImage.reset();
}

// These setters only store values; PlanSize and MakeBox apply them on the next load and may
// replace a zero side with a derived one.
void CPixDib::SetFitSize(int width, int height)
{
    m_fitMode = 1;
    m_fitWidth = width;
    m_fitHeight = height;
}

void CPixDib::SetBoxSize(int width, int height)
{
    m_boxMode = 1;
    m_boxWidth = width;
    m_boxHeight = height;
}

void CPixDib::SetMaxSize(int width, int height)
{
    m_shrinkMode = 1;
    m_shrinkWidth = width;
    m_shrinkHeight = height;
}

// This is the size after any fit or shrink; GetOriginalSize gives the file's own size.
void CPixDib::GetSize(int& width, int& height) const
{
    width = m_header ? m_header->biWidth : 0;
    height = m_header ? m_header->biHeight : 0;
}

void CPixDib::GetOriginalSize(int& width, int& height) const
{
    width = m_originalWidth;
    height = m_originalHeight;
}

DibView CPixDib::GetView() const
{
    // With no picture loaded, the view stays default-constructed.
    DibView v;
    if (!m_header)
        return v;
    v.width = m_header->biWidth;
    v.height = m_header->biHeight;
    v.bitsPerPixel = m_header->biBitCount;
    v.stride = int(DibStride(v.width, v.bitsPerPixel));
    v.compression = m_header->biCompression;
    v.bits = m_bits;
    v.colourTable = m_colourTable;
    v.colourCount = m_colourCount;
    v.transparentIndex = m_transparentIndex;
    return v;
}

// Takes a block laid out as header, colour table, pixels.
void CPixDib::Adopt(uint8_t* block)
{
    // Resetting m_block frees any previous block; the pixels start after DibTableBytes of table,
    // and m_imageSize is the padded stride times the height.
    m_block.reset(block);
    m_header = reinterpret_cast<BitmapInfoHeader*>(block);
    m_colourTable = block + kInfoHeaderSize;
    m_colourCount = DibColourCount(*m_header);
    m_bits = m_colourTable + DibTableBytes(*m_header);
    m_imageSize = int(DibStride(m_header->biWidth, m_header->biBitCount) * m_header->biHeight);
}

bool CPixDib::Create(int width, int height, int bitsPerPixel)
{
    // Clear first, so any previous picture and thumbnail are released even if the allocation below
    // is refused.
    Clear();
    size_t total = 0;
    const int colours = PowerColours(bitsPerPixel);
    uint8_t* block = NewBlock(width, height, bitsPerPixel, colours, &total);
    if (!block)
        return false;
    // Entries cycle through the 16 standard colours, so at 8 bits entries 16 to 255 repeat the
    // first 16; each entry is stored blue, green, red.
    for (int i = 0; i < colours; ++i) {
        block[kInfoHeaderSize + i * 4] = kStandardColours[i % 16][2];
        block[kInfoHeaderSize + i * 4 + 1] = kStandardColours[i % 16][1];
        block[kInfoHeaderSize + i * 4 + 2] = kStandardColours[i % 16][0];
    }
    Adopt(block);
    BuildPalette();
    return true;
}

bool CPixDib::Load(const std::string& name)
{
    Clear();
    // A name shorter than three characters has no ending to test; "photo.jpeg" fails too, because
    // its last three letters are "PEG".
    if (name.size() < 3)
        return false;
    const std::string ext = ToUpperAscii(name.substr(name.size() - 3));
    if (ext == "BMP")
        return ReadBmp(name);
    if (ext == "GIF")
        return LoadDib(name, ImageGif);
    if (ext == "JPG")
        return LoadDib(name, ImageJpeg);
    if (ext == "PCX")
        return LoadPcx(name);
    return false;
}

// The size fit and shrink modes give a picture of width x height; with
// `store` the derived sizes are kept in the mode fields.
void CPixDib::PlanSize(int width, int height, bool store, int* outWidth, int* outHeight)
{
    int w = width, h = height;
    // Fit only ever shrinks: a missing side is derived from the aspect, for example 800x600 with
    // fit 200x0 gives fh = 600 / 800 * 200 = 150, so the result is 200x150.
    if (m_fitMode && (m_fitWidth > 0 || m_fitHeight > 0)) {
        int fw = m_fitWidth, fh = m_fitHeight;
        if (fw <= 0)
            fw = Scaled(fh, h, w);
        else if (fh <= 0)
            fh = Scaled(fw, w, h);
        if (store)
            m_fitWidth = fw, m_fitHeight = fh;
        // If either fit side is smaller, both sides take the fit values, even when the other side
        // is larger than the picture.
        if (fw < w || fh < h)
            w = fw, h = fh;
    }
    if (m_shrinkMode) {
        if (m_shrinkWidth > 0 && m_shrinkHeight > 0) {
            // With both shrink sides given, only the width is compared, and then both sides are
            // replaced without keeping the aspect.
            if (m_shrinkWidth < w)
                w = m_shrinkWidth, h = m_shrinkHeight;
        } else if (m_shrinkHeight > 0) {
            if (m_shrinkHeight < h) {
                // Worked example: 800x600 shrunk to height 300 gives width 300 / 600 * 800 = 400.
                int sw = Scaled(m_shrinkHeight, h, w);
                if (store)
                    m_shrinkWidth = sw;
                w = sw, h = m_shrinkHeight;
            }
        } else if (m_shrinkWidth > 0) {
            if (m_shrinkWidth < w) {
                int sh = Scaled(m_shrinkWidth, w, h);
                if (store)
                    m_shrinkHeight = sh;
                h = sh, w = m_shrinkWidth;
            }
        }
    }
    *outWidth = w;
    *outHeight = h;
}

bool CPixDib::LoadDib(const std::string& name, int type)
{
    CDibImage dib;
    dib.CreateBody(name, type);
    // Only a JPEG body gets the callback; it runs during dib.Load, after the file's header is
    // read.
    if (auto* jpeg = dynamic_cast<CJpegImage*>(dib.GetBody())) {
        // A picture shrunk anyway may be decoded at a reduced scale.
        jpeg->m_targetSize = [this](int w, int h, int* tw, int* th) {
            // Here store is false, so planning during decoding leaves the mode fields untouched; a
            // planned size equal to the file's size is reported as 0, meaning not shrunk.
            PlanSize(w, h, false, tw, th);
            if (*tw == w && *th == h)
                *tw = *th = 0;
        };
    }
    dib.Load(name, type);
    if (!dib.IsValid())
        return false;
    CImageFile& body = *dib.GetBody();
    // m_sourceWidth and m_sourceHeight hold the file's size when the decoder used a reduced scale,
    // so the scales below are measured against the file rather than the decoded picture.
    m_originalWidth = body.m_sourceWidth > 0 ? body.m_sourceWidth : body.m_width;
    m_originalHeight = body.m_sourceHeight > 0 ? body.m_sourceHeight : body.m_height;

    int w = 0, h = 0;
    // This time the derived sides are stored in the mode fields.
    PlanSize(m_originalWidth, m_originalHeight, true, &w, &h);
    dib.Resize(w, h);
    // A picture whose size after Resize differs from the plan counts as a failed load.
    if (dib.GetWidth() != w || dib.GetHeight() != h) {
        ShowMessage("Read GIF error 1");   // the resized picture could not be made
        return false;
    }
    // For example, 800 wide planned to 200 gives a scale of 0.25.
    m_scaleX = double(w) / m_originalWidth;
    m_scaleY = double(h) / m_originalHeight;

    // The body's block already has this object's layout: take it over.
    body.CopyPaletteToTable();
    BitmapInfoHeader* bh = body.Header();
    bh->biPlanes = 1;
    bh->biSizeImage = uint32_t(int64_t(body.m_stride) * body.m_height);
    if (bh->biBitCount <= 8)
        bh->biClrUsed = 0;   // 2^bpp entries, as the body lays them out
    m_transparentIndex = body.m_transparentIndex;
    size_t size = 0;
    Adopt(body.ReleaseBlock(&size));
    BuildPalette();
    // The thumbnail is made from the picture already fitted or shrunk.
    if (m_boxMode)
        MakeBox();
    return true;
}

// The thumbnail: the picture scaled into the box, keeping its aspect,
// centred on the light background.
void CPixDib::MakeBox()
{
    const int w = m_header->biWidth, h = m_header->biHeight;
    int sw = w, sh = h;
    // With both box sides given, the longer picture side fills the box: for a 400x300 picture in a
    // 100x100 box, sw = 100 and sh = 300 * 100 / 400 = 75, and the offsets become 0 and 12.
    if (m_boxWidth > 0 && m_boxHeight > 0) {
        const int bw = m_boxWidth, bh = m_boxHeight;
        if (w > h) {
            sw = bw;
            sh = int(int64_t(h) * bw / w);
            if (sh > bh)
                sh = bh, sw = int(double(bh) / h * w);
        } else if (h > w) {
            sh = bh;
            sw = int(int64_t(w) * bh / h);
            if (sw > bw)
                sw = bw, sh = int(double(bw) / w * h);
        } else {
            sw = sh = std::min(bw, bh);
        }
        sw = std::max(sw, 1), sh = std::max(sh, 1);
        // A picture that already fits keeps its size and is only centred in the box.
        if (sw < w || sh < h) {
            m_boxScaleX = double(sw) / w;
            m_boxScaleY = double(sh) / h;
        } else {
            sw = w, sh = h;
        }
    } else if (m_boxWidth > 0 || m_boxHeight > 0) {
        if (m_boxHeight <= 0)
            m_boxHeight = Scaled(m_boxWidth, w, h);
        else
            m_boxWidth = Scaled(m_boxHeight, h, w);
        if (m_boxWidth < w || m_boxHeight < h) {
            sw = m_boxWidth, sh = m_boxHeight;
            m_boxScaleX = double(sw) / w;
            m_boxScaleY = double(sh) / h;
        } else {
            m_boxWidth = w, m_boxHeight = h;
        }
    } else {
        return;
    }
    m_boxOffsetX = (m_boxWidth - sw) / 2;
    m_boxOffsetY = (m_boxHeight - sh) / 2;

    auto box = std::make_unique<CPixDib>();
    // If Create fails there is no box image, though the scales and offsets set above remain.
    if (!box->Create(m_boxWidth, m_boxHeight, 24))
        return;
    const int boxStride = int(DibStride(m_boxWidth, 24));
    for (int y = 0; y < m_boxHeight; ++y) {
        uint8_t* p = box->m_bits + size_t(y) * boxStride;
        for (int x = 0; x < m_boxWidth; ++x, p += 3)
            p[0] = kBoxBackground & 0xFF, p[1] = (kBoxBackground >> 8) & 0xFF, p[2] = kBoxBackground >> 16;
    }
    // Nearest-neighbour samples of the picture, as a resize would give.
    DibView view = GetView();
    // The transparent index is switched off so the reader gives every pixel its table colour on
    // the background.
    view.transparentIndex = -1;
    const DibRowReader reader(view);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < sh; ++y) {
        const int by = y + m_boxOffsetY;
        if (by < 0 || by >= m_boxHeight)
            continue;
        // Box rows count from the top here and are stored bottom-up below; StretchSource picks the
        // nearest source row and column.
        reader.Argb(StretchSource(y, h, sh), row.data());
        uint8_t* p = box->m_bits + size_t(m_boxHeight - 1 - by) * boxStride;
        for (int x = 0; x < sw; ++x) {
            const int bx = x + m_boxOffsetX;
            if (bx < 0 || bx >= m_boxWidth)
                continue;
            const uint32_t c = row[size_t(StretchSource(x, w, sw))];
            // The colour is 0x00RRGGBB, written as blue, green, red.
            p[bx * 3] = uint8_t(c), p[bx * 3 + 1] = uint8_t(c >> 8), p[bx * 3 + 2] = uint8_t(c >> 16);
        }
    }
    m_boxImage = std::move(box);
}

bool CPixDib::ReadBmp(const std::string& name)
{
    Clear();
    uint8_t* block = nullptr;
    size_t size = 0;
    // A failed open shows no message; the other failures each show their own message.
    switch (ReadBmpBlock(name, true, &block, &size)) {
    case BmpStatus::Ok: break;
    case BmpStatus::OpenFailed: return false;
    case BmpStatus::ShortFileHeader: ShowMessage("read error 1"); return false;
    case BmpStatus::NotBitmap: ShowMessage("Invalid bitmap file"); return false;
    case BmpStatus::Bad: ShowMessage("Read error 1"); return false;
    }
    Adopt(block);
    BuildPalette();
    // BMP files skip fit, shrink and box, so the original size is the loaded size.
    m_originalWidth = m_header->biWidth;
    m_originalHeight = m_header->biHeight;
    return true;
}

bool CPixDib::WriteBmp(const std::string& name) const
{
    if (!m_header)
        return false;
    // The block is written exactly as held.
    if (!WriteBmpBlock(name, m_block.get())) {
        ShowMessage("write error");
        return false;
    }
    return true;
}

int CPixDib::SaveAs(const std::string& name) const
{
    int type = ImageTypeOfName(name);
    if (!m_header || type == ImageUnknown)
        return 0;
    if (type == ImageBmp)
        return WriteBmp(name) ? 1 : 0;
    CDibImage dib;
    dib.CreateBody(name, type);
    // The body adopts and owns its block, so it gets a copy of header, table and pixels and this
    // object keeps its own.
    const size_t total = size_t(kInfoHeaderSize + DibTableBytes(*m_header)) + size_t(m_imageSize);
    auto* copy = static_cast<uint8_t*>(std::malloc(total));
    if (!copy)
        return 0;
    std::memcpy(copy, m_block.get(), total);
    CImageFile& body = *dib.GetBody();
    body.AdoptBlock(copy, total);
    // The table's blue, green, red entries are split into separate red, green and blue arrays of
    // at most 256 entries.
    if (m_header->biBitCount <= 8) {
        uint8_t r[256], g[256], b[256];
        const int n = std::min(m_colourCount, 256);
        for (int i = 0; i < n; ++i)
            b[i] = m_colourTable[i * 4], g[i] = m_colourTable[i * 4 + 1], r[i] = m_colourTable[i * 4 + 2];
        body.SetPalette(n, r, g, b);
    }
    body.m_transparentIndex = m_transparentIndex;
    return dib.Write(name);
}

bool CPixDib::LoadPcx(const std::string& name)
{
    CPixPcx pcx;
    // The 1 asks CPixPcx for buffered reading.
    if (!pcx.Read(name, 1)) {
        ShowMessage("Sorry but couldn't load PCX file.");
        return false;
    }
    const int depth = pcx.GetDepth(), width = pcx.GetWidth(), height = pcx.GetHeight();
    const int colours = PowerColours(depth);
    size_t total = 0;
    // The zeroed block matters for four planes, whose bits are ORed into the rows.
    uint8_t* block = NewBlock(width, height, depth, colours, &total);
    if (!block) {
        ShowMessage("Read PCX error 1");
        return false;
    }
    Adopt(block);
    for (int i = 0; i < colours; ++i) {
        uint8_t rgb[3];
        pcx.GetPaletteEntry(i, rgb);
        m_colourTable[i * 4] = rgb[2], m_colourTable[i * 4 + 1] = rgb[1], m_colourTable[i * 4 + 2] = rgb[0];
    }
    const int stride = int(DibStride(width, depth));
    const int line = pcx.GetBytesPerLine();
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pcx.GetRow(y);
        // PCX rows run top to bottom, DIB rows bottom-up, so source row y goes to row height - 1 -
        // y.
        uint8_t* dst = m_bits + size_t(height - 1 - y) * stride;
        switch (depth) {
        case 1:   // same bit order: leftmost pixel in bit 7
        case 8:
            // At most bytes-per-line bytes are copied, even when a row needs more.
            std::memcpy(dst, src, size_t(std::min((width * depth + 7) / 8, line)));
            break;
        case 4:
            if (pcx.m_packedFourBit) {
                std::memcpy(dst, src, size_t(std::min((width + 1) / 2, line)));
            } else {   // four planes of one bit each, plane 0 the lowest bit
                for (int x = 0; x < width; ++x) {
                    // For x = 10 the bit is read from byte 1 at bit 5 of each plane; an even x
                    // goes to the high nibble.
                    const int bit = 7 - (x & 7);
                    int index = 0;
                    for (int p = 0; p < 4; ++p)
                        index |= ((src[p * line + (x >> 3)] >> bit) & 1) << p;
                    dst[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
                }
            }
            break;
        case 24:  // planes red, green, blue
            for (int x = 0; x < width; ++x) {
                // Each colour plane takes line bytes, and DIB pixels are stored blue, green, red.
                dst[x * 3] = src[2 * line + x];
                dst[x * 3 + 1] = src[line + x];
                dst[x * 3 + 2] = src[x];
            }
            break;
        }
    }
    // Pictures of 8 and 24 bits keep the PCX colours; 1 and 4 bits get the default table, which
    // replaces the entries copied above.
    if (depth > 7)
        BuildPalette();
    else
        BuildDefaultPalette();
    m_originalWidth = width;
    m_originalHeight = height;
    return true;
}

void CPixDib::BuildPalette()
{
    m_palette.clear();
    for (int i = 0; i < m_colourCount; ++i)
        m_palette.push_back({m_colourTable[i * 4 + 2], m_colourTable[i * 4 + 1], m_colourTable[i * 4], 0});
}

void CPixDib::BuildDefaultPalette()
{
    if (!m_header)
        return;
    uint8_t* t = m_colourTable;
    auto set = [t](int i, int r, int g, int b) {
        t[i * 4] = uint8_t(b), t[i * 4 + 1] = uint8_t(g), t[i * 4 + 2] = uint8_t(r), t[i * 4 + 3] = 0;
    };
    // The grey ramp is used only when grayscale was requested and there are 256 entries; for other
    // counts the table is left alone, though the palette is still rebuilt.
    if (m_grayscale && m_colourCount == 256) {
        for (int i = 0; i < 256; ++i)
            set(i, i, i, i);
    } else if (m_colourCount == 2) {
        set(0, 0, 0, 0);
        set(1, 255, 255, 255);
    } else if (m_colourCount == 16) {
        for (int i = 0; i < 16; ++i)
            set(i, kStandardColours[i][0], kStandardColours[i][1], kStandardColours[i][2]);
    } else if (m_colourCount == 256) {
        static const int kLevels[6] = {0, 51, 102, 153, 204, 255};
        int i = 0;
        // Green varies slowest, so index = g * 36 + r * 6 + b; full red with no green or blue is
        // index 30, and entries 216 to 255 are black.
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                for (int b = 0; b < 6; ++b)
                    set(i++, kLevels[r], kLevels[g], kLevels[b]);
        for (; i < 256; ++i)
            set(i, 0, 0, 0);
    }
    BuildPalette();
    m_paletteBuilt = 1;
}

int CPixDib::NearestColour(uint32_t colour) const
{
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    int best = 0, bestDistance = 0x7fffffff;
    // The distance is the sum of the three channel differences; ties keep the lower index, and an
    // empty table gives 0.
    for (int i = 0; i < m_colourCount; ++i) {
        const uint8_t* e = m_colourTable + i * 4;
        int d = std::abs(e[2] - r) + std::abs(e[1] - g) + std::abs(e[0] - b);
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

void CPixDib::SetPixel(int x, int y, uint32_t colour)
{
    if (!m_header)
        return;
    const int w = m_header->biWidth, h = m_header->biHeight, bpp = m_header->biBitCount;
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;
    // y counts from the top, so the stored row is h - 1 - y.
    uint8_t* row = m_bits + size_t(h - 1 - y) * DibStride(w, bpp);
    switch (bpp) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x % 8));
        // Any nonzero index sets the bit, and the leftmost pixel uses bit 7.
        row[x / 8] = NearestColour(colour) ? row[x / 8] | mask : row[x / 8] & ~mask;
        break;
    }
    case 4: {
        const int index = NearestColour(colour) & 0x0F;
        uint8_t& byte = row[x / 2];
        // An even x uses the high nibble and an odd x the low nibble.
        byte = (x % 2) ? uint8_t((byte & 0xF0) | index) : uint8_t((byte & 0x0F) | index << 4);
        break;
    }
    case 8:
        row[x] = uint8_t(NearestColour(colour));
        break;
    case 24:
        row[x * 3] = uint8_t(colour), row[x * 3 + 1] = uint8_t(colour >> 8), row[x * 3 + 2] = uint8_t(colour >> 16);
        break;
    // Other depths are left unchanged.
    default:
        break;
    }
}

} // namespace vesper
