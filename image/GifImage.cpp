// GIF raster data: variable-length LZW codes (the GIF89a format document,
// appendix F), packed least significant bit first into sub-blocks of at
// most 255 bytes. Codes grow from min+1 to 12 bits; a code beyond the table
// is a defect counted and tolerated, never a crash: every table index and
// the output stack are bounded.

#include "image/GifImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vesper {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;   // 4096 codes
constexpr int kStackSize = kTableSize + 1;      // a chain plus the first character
constexpr int kInputBufferSize = 16384;

const uint32_t kCodeMask[kMaxCodeBits + 1] = {
    0, 0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF,
};

struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Byte-buffered input; running out is a status (-1), never stale bytes.
struct GifInput {
    FILE* file = nullptr;
    size_t pos = 0, len = 0;
    uint8_t buf[kInputBufferSize];

    int Byte()
    {
        if (pos >= len) {
            len = std::fread(buf, 1, sizeof buf, file);
            pos = 0;
            if (len == 0)
                return -1;
        }
        return buf[pos++];
    }
    size_t Read(uint8_t* out, size_t n)
    {
        size_t got = 0;
        for (int b; got < n && (b = Byte()) >= 0;)
            out[got++] = uint8_t(b);
        return got;
    }
    // Skips data sub-blocks up to and including the zero terminator.
    void SkipSubBlocks()
    {
        for (int n; (n = Byte()) > 0;)
            while (n-- > 0 && Byte() >= 0) {}
    }
};

// Places decoded rows: top row first, or the four interlace passes
// (rows 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 ...).
struct RowWriter {
    CImageData* image;
    bool interlaced = false;
    int height = 0;
    int nextRow = 0;        // picture row, 0 = top
    int step = 8;
    int pass = 0;

    bool Put(const uint8_t* row, int width)
    {
        if (nextRow >= height || pass > 3)
            return false;
        uint8_t* dst = image->Bits() + size_t(height - 1 - nextRow) * image->m_stride;
        std::memcpy(dst, row, size_t(width));
        if (!interlaced) {
            ++nextRow;
            return true;
        }
        nextRow += step;
        while (nextRow >= height && pass <= 3) {
            ++pass;
            if (pass >= 2)
                step /= 2;
            nextRow = step / 2;
        }
        return true;
    }
};

// The LZW decoder: code reader over sub-blocks and the string table.
struct LzwDecoder {
    GifInput* in;
    int blockLeft = 0;          // [0..255] bytes left in the current sub-block
    bool ended = false;         // zero-length block or end of file seen
    uint32_t reservoir = 0;     // unread bits, low bits first
    int reservoirBits = 0;
    int badCodes = 0;
    uint16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint16_t length[kTableSize];    // [1..kStackSize + 1] bytes in each code's string
    uint8_t stack[kStackSize];

    int NextByte()
    {
        if (blockLeft > 0 && in->pos < in->len) {
            --blockLeft;
            return in->buf[in->pos++];
        }
        return SlowByte();
    }
    int SlowByte()
    {
        if (blockLeft == 0) {
            int n = in->Byte();
            if (n <= 0) {
                ended = true;
                return -1;
            }
            blockLeft = n;
        }
        --blockLeft;
        int b = in->Byte();
        if (b < 0)
            ended = true;
        return b;
    }

    // Next code of `size` bits, or -1 when the data ends.
    int GetCode(int size)
    {
        while (reservoirBits < size) {
            int b = NextByte();
            if (b < 0)
                return -1;
            reservoir |= uint32_t(b) << reservoirBits;
            reservoirBits += 8;
        }
        int code = int(reservoir & kCodeMask[size]);
        reservoir >>= size;
        reservoirBits -= size;
        return code;
    }

    int Decode(int width, RowWriter& writer);
};

// Codes are expanded straight into the row when the string fits, walking
// the prefix chain backwards from the string's end; a string that crosses
// the row's end goes through the stack. Each entry's length is known, so
// exactly that many bytes are written: a corrupt chain cannot overrun.
int LzwDecoder::Decode(int width, RowWriter& writer)
{
    int minSize = in->Byte();
    if (minSize < 2 || minSize > 9)
        return kGifBadCodeSize;
    std::unique_ptr<uint8_t[]> rowBuffer(new (std::nothrow) uint8_t[size_t(width) + 1]);
    if (!rowBuffer)
        return kGifOutOfMemory;
    uint8_t* const row = rowBuffer.get();

    const int clearCode = 1 << minSize;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    // Every slot starts as a one-byte string, so that a bad code naming a
    // slot not yet made still has a sound length.
    std::fill(std::begin(length), std::end(length), uint16_t(1));
    std::fill(std::begin(prefix), std::end(prefix), uint16_t(0));
    std::fill(std::begin(suffix), std::end(suffix), uint8_t(0));
    int codeSize = minSize + 1;
    int nextSlot = firstFree;
    int topSlot = 1 << codeSize;
    int oldCode = 0, firstChar = 0;
    int x = 0;                  // [0..width) position in the row

    for (;;) {
        int c = GetCode(codeSize);
        if (c < 0 || c == endCode)
            break;
        if (c == clearCode) {
            codeSize = minSize + 1;
            nextSlot = firstFree;
            topSlot = 1 << codeSize;
            do
                c = GetCode(codeSize);
            while (c == clearCode);
            if (c < 0 || c == endCode)
                break;
            if (c >= nextSlot)
                c = 0;
            oldCode = firstChar = c;
            row[x++] = uint8_t(c);
            if (x == width) {
                if (!writer.Put(row, width))
                    return kGifRowRefused;
                x = 0;
            }
            continue;
        }

        int code = c, len, tail = -1;
        if (c >= nextSlot) {            // the string of the old code plus its first byte
            if (c > nextSlot)
                ++badCodes;
            code = oldCode;
            tail = firstChar;
            len = length[oldCode] + 1;
        } else {
            len = length[c];
        }
        if (len > kStackSize)
            return kGifRowRefused;      // a chain longer than the table: corrupt
        const bool direct = x + len <= width;
        uint8_t* const begin = direct ? row + x : stack;
        uint8_t* p = begin + len;
        if (tail >= 0)
            *--p = uint8_t(tail);
        while (p > begin + 1) {
            *--p = suffix[code];
            code = prefix[code];
        }
        *--p = uint8_t(code);           // the string's first byte
        if (nextSlot < topSlot) {
            firstChar = code & 0xFF;
            suffix[nextSlot] = uint8_t(code);
            prefix[nextSlot] = uint16_t(oldCode);
            length[nextSlot] = uint16_t(std::min(length[oldCode] + 1, kStackSize + 1));
            ++nextSlot;
            oldCode = c;
        }
        if (nextSlot >= topSlot && codeSize < kMaxCodeBits) {
            topSlot <<= 1;
            ++codeSize;
        }

        if (direct) {
            x += len;
        } else {
            for (const uint8_t* q = stack; len > 0;) {
                int n = std::min(len, width - x);
                std::memcpy(row + x, q, size_t(n));
                x += n, q += n, len -= n;
                if (x == width) {
                    if (!writer.Put(row, width))
                        return kGifRowRefused;
                    x = 0;
                }
            }
        }
        if (x == width) {
            if (!writer.Put(row, width))
                return kGifRowRefused;
            x = 0;
        }
    }
    if (x > 0)
        writer.Put(row, x);
    return kGifOk;
}

// Builds the picture's palette from the file's colour table.
void ApplyGifPalette(CImageData& image, const uint8_t* table, int entries, int transparent)
{
    uint8_t r[256], g[256], b[256];
    bool haveWhite = false;
    for (int i = 0; i < entries; ++i) {
        r[i] = table[i * 3];
        g[i] = table[i * 3 + 1];
        b[i] = table[i * 3 + 2];
        haveWhite |= r[i] == 255 && g[i] == 255 && b[i] == 255;
    }
    int count = entries;
    if (transparent >= 0) {
        // The transparent entry turns black; unused entries and, when the
        // table has none, the last entry turn white (drawing masks use both).
        r[transparent] = g[transparent] = b[transparent] = 0;
        for (int i = entries; i < 256; ++i)
            r[i] = g[i] = b[i] = 255;
        if (!haveWhite)
            r[255] = g[255] = b[255] = 255;
        count = 256;
    }
    image.SetPalette(count, r, g, b);
}

} // namespace

int CGifImage::Read(const std::string& name)
{
    const std::string& file = UseName(name);
    Clear();
    m_transparentIndex = -1;
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f)
        return 0;
    auto in = std::make_unique<GifInput>();
    in->file = f.get();
    uint8_t screen[13];
    if (in->Read(screen, 13) != 13 || std::memcmp(screen, "GIF8", 4) != 0)
        return 0;
    m_badCodes = 0;
    m_decodeResult = kGifOk;

    uint8_t globalTable[768], localTable[768];
    int globalEntries = 0;
    if (screen[10] & 0x80) {
        globalEntries = 1 << ((screen[10] & 7) + 1);
        if (in->Read(globalTable, size_t(globalEntries) * 3) != size_t(globalEntries) * 3)
            return 1;
    }

    for (;;) {
        int introducer = in->Byte();
        if (introducer == 0x21) {
            int label = in->Byte();
            if (label == 0xF9) {
                int size = in->Byte();
                uint8_t gce[4];
                size_t got = in->Read(gce, 4);
                if (size < 0 || got != size_t(size))
                    break;
                if (gce[0] & 1)
                    m_transparentIndex = gce[3];
            }
            in->SkipSubBlocks();
        } else if (introducer == 0x2C) {
            uint8_t desc[9];
            if (in->Read(desc, 9) != 9)
                break;
            int width = desc[4] | desc[5] << 8;
            int height = desc[6] | desc[7] << 8;
            const uint8_t* table = globalEntries ? globalTable : nullptr;
            int entries = globalEntries;
            if (desc[8] & 0x80) {
                entries = 1 << ((desc[8] & 7) + 1);
                if (in->Read(localTable, size_t(entries) * 3) != size_t(entries) * 3)
                    break;
                table = localTable;
            }
            if (!Create(width, height, 8, -1))
                return 0;
            m_sourceWidth = width;
            m_sourceHeight = height;
            if (table)
                ApplyGifPalette(*this, table, entries, m_transparentIndex);
            RowWriter writer{this, (desc[8] & 0x40) != 0, height};
            auto decoder = std::make_unique<LzwDecoder>();
            decoder->in = in.get();
            m_decodeResult = decoder->Decode(width, writer);
            m_badCodes = decoder->badCodes;
            // Only the first image is read; later frames are not shown.
            break;
        } else {
            break;   // trailer, end of file or an unknown block
        }
    }
    return 1;
}

namespace {

constexpr int kHashSize = 5003;   // prime, about 1.2 x the 4096 codes

// Fixed comment carried by every file we write (169 bytes).
constexpr char kComment[] =
    "Made with Vesper, the authoring tool for animated web pages.\r"
    "Pictures, texts, links and sounds become slide shows, banners,\r"
    "panoramas and motion pages.\r"
    "Version 1.5 (GIF)";
static_assert(sizeof kComment - 1 == 169, "the comment is one sub-block of 169 bytes");

struct LzwEncoder {
    FILE* file = nullptr;
    bool ok = true;
    int initialBits = 0;
    int width = 0;              // [3..12] current code width
    int clearCode = 0, endCode = 0, nextFree = 0, maxCode = 0;
    uint32_t accumulator = 0;   // bits not yet in whole bytes
    int accumulatorBits = 0;
    int pending = 0;            // whole bytes in `out`
    uint8_t out[260];
    // Slot: key (prefix << 8 | suffix) + 1, 0 = empty, beside its code so
    // that a probe touches one cache line.
    struct Slot { int32_t key; int32_t code; };
    Slot slots[kHashSize];

    void ResetTable()
    {
        width = initialBits + 1;
        nextFree = clearCode + 2;
        maxCode = 1 << width;
        std::memset(slots, 0, sizeof slots);
    }
    void WriteBlock(const uint8_t* data, int n)
    {
        uint8_t len = uint8_t(n);
        ok = ok && std::fwrite(&len, 1, 1, file) == 1 && std::fwrite(data, 1, size_t(n), file) == size_t(n);
    }
    void Emit(int code)
    {
        if (pending >= 251) {
            WriteBlock(out, pending);
            pending = 0;
        }
        accumulator |= uint32_t(code) << accumulatorBits;
        accumulatorBits += width;
        while (accumulatorBits >= 8) {
            out[pending++] = uint8_t(accumulator);
            accumulator >>= 8;
            accumulatorBits -= 8;
        }
    }
    void Flush()
    {
        if (accumulatorBits > 0) {
            out[pending++] = uint8_t(accumulator);
            accumulatorBits = 0;
        }
        if (pending > 0)
            WriteBlock(out, pending);
        pending = 0;
        uint8_t zero = 0;
        ok = ok && std::fwrite(&zero, 1, 1, file) == 1;
    }

    // Feeds one pixel after the first; `prefix` is the string so far.
    void Add(int& prefix, int c)
    {
        const int32_t key = (prefix << 8 | c) + 1;
        // prefix < 4096 and c < 256, so the XOR stays below 2 * 5003.
        int hash = prefix ^ (c << 5);
        if (hash >= kHashSize)
            hash -= kHashSize;
        int probeStep = 1;
        for (int probes = 0; slots[hash].key != 0 && probes < kHashSize; ++probes) {
            if (slots[hash].key == key) {
                prefix = slots[hash].code;
                return;
            }
            hash += probeStep;
            probeStep += 2;
            while (hash >= kHashSize)
                hash -= kHashSize;
        }
        Emit(prefix);
        const int assigned = nextFree;
        if (nextFree <= kTableSize - 1) {
            // A crowded probe sequence leaves the code unreachable, which
            // the decoder never notices: it numbers entries the same way.
            if (slots[hash].key == 0) {
                slots[hash] = {key, nextFree};
            }
            ++nextFree;
        }
        if (assigned == maxCode) {
            if (width == kMaxCodeBits) {
                Emit(clearCode);
                ResetTable();
            } else {
                ++width;
                maxCode <<= 1;
            }
        }
        prefix = c;
    }
};

// Picture row `row` (0 = top) as one byte per pixel.
const uint8_t* UnpackRow(const CImageData& image, int row, uint8_t* buffer)
{
    const uint8_t* src = image.Bits() + size_t(image.m_height - 1 - row) * image.m_stride;
    const int w = image.m_width;
    switch (image.m_bitsPerPixel) {
    case 1:
        for (int x = 0; x < w; ++x)
            buffer[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
        return buffer;
    case 4:
        for (int x = 0; x < w; ++x)
            buffer[x] = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
        return buffer;
    default:
        return src;
    }
}

} // namespace

int CGifImage::Write(const std::string& name)
{
    const std::string& file = UseName(name);
    const int bpp = m_bitsPerPixel;
    // Refused before the file is created, so that a picture GIF cannot hold
    // never empties an existing file of that name.
    if (!HasPixels() || bpp >= 9)
        return 0;
    std::vector<char> ioBuffer(1 << 16);   // outlives the stream below
    FilePtr f(std::fopen(file.c_str(), "wb"));
    if (!f)
        return 0;
    auto enc = std::unique_ptr<LzwEncoder>(new (std::nothrow) LzwEncoder);
    std::unique_ptr<uint8_t[]> rowBuffer(new (std::nothrow) uint8_t[size_t(m_width) + 1]);
    if (!enc || !rowBuffer)
        return 0;
    std::setvbuf(f.get(), ioBuffer.data(), _IOFBF, ioBuffer.size());
    enc->file = f.get();

    // Header, logical screen and global colour table.
    uint8_t head[13] = {'G', 'I', 'F', '8', '9', 'a'};
    head[6] = uint8_t(m_width), head[7] = uint8_t(m_width >> 8);
    head[8] = uint8_t(m_height), head[9] = uint8_t(m_height >> 8);
    head[10] = uint8_t(0x80 | ((bpp - 1) & 7) << 4 | ((bpp - 1) & 7));
    CopyPaletteToTable();
    const int entries = std::min(1 << bpp, 256);
    const uint8_t* table = ColourTable();
    // Entries the picture's table lacks stay black.
    std::vector<uint8_t> rgb(size_t(entries) * 3);
    for (int i = 0, n = std::min(entries, DibColourCount(*Header())); i < n; ++i) {
        rgb[size_t(i) * 3] = table[i * 4 + 2];
        rgb[size_t(i) * 3 + 1] = table[i * 4 + 1];
        rgb[size_t(i) * 3 + 2] = table[i * 4];
    }
    uint8_t desc[10] = {','};
    desc[5] = uint8_t(m_width), desc[6] = uint8_t(m_width >> 8);
    desc[7] = uint8_t(m_height), desc[8] = uint8_t(m_height >> 8);
    desc[9] = uint8_t((bpp - 1) & 7);
    const int initialBits = bpp == 1 ? 2 : bpp;
    if (initialBits < 2 || initialBits > 9)
        return 0;
    uint8_t codeSize = uint8_t(initialBits);
    bool ok = std::fwrite(head, 1, 13, f.get()) == 13
              && std::fwrite(rgb.data(), 1, rgb.size(), f.get()) == rgb.size()
              && std::fwrite(desc, 1, 10, f.get()) == 10
              && std::fwrite(&codeSize, 1, 1, f.get()) == 1;
    if (!ok)
        return 0;

    // Image data: rows from the top, one unbroken code stream.
    enc->initialBits = initialBits;
    enc->clearCode = 1 << initialBits;
    enc->endCode = enc->clearCode + 1;
    enc->ResetTable();
    enc->Emit(enc->clearCode);
    int prefix = -1;
    for (int y = 0; y < m_height && enc->ok; ++y) {
        const uint8_t* px = UnpackRow(*this, y, rowBuffer.get());
        int x = 0;
        if (prefix < 0)
            prefix = px[x++];
        for (; x < m_width; ++x)
            enc->Add(prefix, px[x]);
    }
    enc->Emit(prefix);
    enc->Emit(enc->endCode);
    enc->Flush();
    if (!enc->ok)
        return 0;

    // Comment extension and trailer.
    const uint8_t commentHead[3] = {0x21, 0xFE, uint8_t(sizeof kComment - 1)};
    const uint8_t tail[2] = {0, ';'};
    ok = std::fwrite(commentHead, 1, 3, f.get()) == 3
         && std::fwrite(kComment, 1, sizeof kComment - 1, f.get()) == sizeof kComment - 1
         && std::fwrite(tail, 1, 2, f.get()) == 2;
    return std::fclose(f.release()) == 0 && ok ? 1 : 0;
}

} // namespace vesper
