// BMP reading and writing (the Windows bitmap file format: BITMAPFILEHEADER,
// BITMAPINFOHEADER or BITMAPCOREHEADER, colour table, pixel rows).
// Every size, count and offset read from the file is checked against the
// file's length before anything is allocated or read.

#include "image/BmpImage.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vesper {

namespace {

// Little-endian readers. The top byte is widened to uint32_t before its shift, so a byte of 0x80
// or more never reaches the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24); }

// Every early return in the reader and writer closes the file through this deleter.
struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Seeks, then reads exactly n bytes. A short read counts as failure, so callers never work on a
// partly filled buffer.
bool ReadAt(FILE* f, int64_t pos, void* out, size_t n)
{
    return std::fseek(f, long(pos), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

} // namespace

// Four bytes per colour entry. With bit fields (compression 3) and no entries, the table is the 12
// bytes of the red, green and blue masks. For example, 16 entries give 64 bytes.
int DibTableBytes(const BitmapInfoHeader& h)
{
    int bytes = DibColourCount(h) * 4;
    if (h.biCompression == 3 && bytes == 0)
        bytes = 12;   // the three bit-field masks
    return bytes;
}

BmpStatus ReadBmpBlock(const std::string& name, bool requireFileHeader, uint8_t** block,
                       size_t* size)
{
    *block = nullptr;
    *size = 0;
    FilePtr f(std::fopen(name.c_str(), "rb"));
    if (!f)
        return BmpStatus::OpenFailed;
    // The file's length, found by seeking to its end, bounds every count and offset checked below.
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return BmpStatus::Bad;
    const int64_t fileSize = std::ftell(f.get());

    // 1. File header, or none for a bare bitmap.
    uint8_t fileHeader[14];
    int64_t base = 0;
    uint32_t pixelOffset = 0;
    // Without requireFileHeader, a file that does not start with "BM" is taken as a bare bitmap at
    // offset 0. pixelOffset then stays 0, so the pixels are looked for right after the table.
    bool haveFileHeader = fileSize >= 14 && ReadAt(f.get(), 0, fileHeader, 14);
    if (requireFileHeader && !haveFileHeader)
        return BmpStatus::ShortFileHeader;
    if (haveFileHeader && fileHeader[0] == 'B' && fileHeader[1] == 'M') {
        pixelOffset = Le32(fileHeader + 10);
        base = 14;
    } else if (requireFileHeader) {
        return BmpStatus::NotBitmap;
    }

    // 2. Info header; the older 12-byte core header is widened.
    uint8_t raw[40];
    // Only the size field is read first, because it decides whether 12 or 40 bytes follow.
    if (!ReadAt(f.get(), base, raw, 4))
        return BmpStatus::Bad;
    BitmapInfoHeader h{};
    const uint32_t headerSize = Le32(raw);
    bool core = headerSize == 12;
    if (core) {
        if (!ReadAt(f.get(), base, raw, 12))
            return BmpStatus::Bad;
        // Core fields are unsigned 16-bit values, so a core height is never negative and such
        // files are never treated as top-down. The other fields stay zero from h{}.
        h.biWidth = Le16(raw + 4);
        h.biHeight = Le16(raw + 6);
        h.biPlanes = Le16(raw + 8);
        h.biBitCount = Le16(raw + 10);
    } else {
        // Header sizes from 40 to 1024 are accepted; only the first 40 bytes are kept.
        if (headerSize < 40 || headerSize > 1024 || !ReadAt(f.get(), base, raw, 40))
            return BmpStatus::Bad;
        // With bit fields, a header longer than 40 bytes holds the masks at base + 40. A header
        // shorter than 52 bytes cannot hold all 12 mask bytes.
        if (headerSize > 40 && headerSize < 52 && Le32(raw + 16) == 3)
            return BmpStatus::Bad;   // bit fields announced, masks missing
        std::memcpy(&h, raw, 40);
    }
    // The block always carries the 40-byte size, whatever the file's header size.
    h.biSize = kInfoHeaderSize;

    // 3. Only what the bitmap classes can hold: 1, 4, 8, 16, 24 and 32 bits,
    // uncompressed (bit fields for 16 and 32 bits).
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return BmpStatus::Bad;
    if (!(h.biCompression == 0 || (h.biCompression == 3 && (bpp == 16 || bpp == 32))))
        return BmpStatus::Bad;
    const bool topDown = h.biHeight < 0;
    // Negating after widening to 64 bits keeps the most negative height from overflowing.
    const int64_t height = topDown ? -int64_t(h.biHeight) : h.biHeight;
    const int64_t imageBytes = DibImageBytes(h.biWidth, height, bpp);
    if (imageBytes < 0)
        return BmpStatus::Bad;

    // 4. Colour table: entries in the file, and those kept (at most 2^bpp).
    int64_t fileEntries = h.biClrUsed ? int64_t(h.biClrUsed) : bpp <= 8 ? (1 << bpp) : 0;
    const int entrySize = core ? 3 : 4;
    // Rejects an absurd count early, before it feeds the position sums below.
    if (fileEntries * entrySize > fileSize)
        return BmpStatus::Bad;
    // Too many entries for the depth resets biClrUsed to 0, so the kept table uses the default
    // size. fileEntries still counts every entry in the file, so the pixel position is still found
    // past them.
    if (bpp <= 8 && h.biClrUsed > uint32_t(1 << bpp))
        h.biClrUsed = 0;
    if (bpp > 8 && h.biClrUsed > 256)
        return BmpStatus::Bad;
    if (h.biCompression == 3)
        h.biClrUsed = 0;   // in memory the table is the three masks only
    // The block's header gets the positive height and the computed image size, matching the
    // bottom-up rows produced below.
    h.biHeight = int32_t(height);
    h.biSizeImage = uint32_t(imageBytes);
    const int tableBytes = DibTableBytes(h);
    const int keptEntries = h.biCompression == 3 ? 0 : tableBytes / 4;

    // Bit-field masks follow a 40-byte header; longer headers hold them.
    const bool masksAfterHeader = h.biCompression == 3 && headerSize == 40;
    const int64_t tablePos = base + (core ? 12 : headerSize);
    const int64_t fileTableBytes = (masksAfterHeader ? 12 : 0) + fileEntries * entrySize;
    if (tablePos + fileTableBytes > fileSize)
        return BmpStatus::Bad;

    // A pixel offset from the file header takes precedence; otherwise the pixels are taken to
    // start right after the table.
    const int64_t pixelPos = pixelOffset ? int64_t(pixelOffset) : tablePos + fileTableBytes;
    // Written as a difference, so the large values are never added together.
    if (pixelPos < 0 || pixelPos > fileSize || fileSize - pixelPos < imageBytes)
        return BmpStatus::Bad;

    const size_t total = size_t(kInfoHeaderSize + tableBytes + imageBytes);
    // calloc zeroes the block, so kept table entries the file does not supply stay black.
    std::unique_ptr<uint8_t, void (*)(void*)> out(static_cast<uint8_t*>(std::calloc(1, total)),
                                                  std::free);
    if (!out)
        return BmpStatus::Bad;
    std::memcpy(out.get(), &h, kInfoHeaderSize);
    uint8_t* table = out.get() + kInfoHeaderSize;
    if (h.biCompression == 3) {
        if (!ReadAt(f.get(), masksAfterHeader ? tablePos : base + 40, table, 12))
            return BmpStatus::Bad;
    } else if (keptEntries > 0) {
        // File entries of 3 (core) or 4 bytes become 4-byte blue, green, red, 0 entries. Only the
        // entries both counts cover are read. For a 1-bit core file, 2 entries means 6 bytes read
        // and 8 bytes written.
        std::vector<uint8_t> fileTable(size_t(keptEntries) * entrySize);
        int64_t readEntries = std::min<int64_t>(keptEntries, fileEntries);
        if (readEntries > 0 && !ReadAt(f.get(), tablePos, fileTable.data(), size_t(readEntries * entrySize)))
            return BmpStatus::Bad;
        for (int64_t i = 0; i < readEntries; ++i) {
            table[i * 4] = fileTable[size_t(i * entrySize)];
            table[i * 4 + 1] = fileTable[size_t(i * entrySize + 1)];
            table[i * 4 + 2] = fileTable[size_t(i * entrySize + 2)];
            table[i * 4 + 3] = 0;
        }
    }

    // 5. Pixels.
    uint8_t* bits = table + tableBytes;
    // One read covers all rows; its extent was already checked against the file.
    if (!ReadAt(f.get(), pixelPos, bits, size_t(imageBytes)))
        return BmpStatus::Bad;
    // height is at least 1 here, since topDown needs a negative height, so the stride division is
    // defined. Rows are swapped from both ends toward the middle through one row buffer.
    if (topDown) {
        const size_t stride = size_t(imageBytes / height);
        std::vector<uint8_t> row(stride);
        for (int64_t a = 0, b = height - 1; a < b; ++a, --b) {
            std::memcpy(row.data(), bits + a * stride, stride);
            std::memcpy(bits + a * stride, bits + b * stride, stride);
            std::memcpy(bits + b * stride, row.data(), stride);
        }
    }
    *block = out.release();
    *size = total;
    return BmpStatus::Ok;
}

// The pixel size is stride times height, so the block must hold bottom-up rows with a positive
// height, as ReadBmpBlock produces. Example: an 8-bit picture with a 1024-byte table has pixel
// offset 14 + 40 + 1024 = 1078.
bool WriteBmpBlock(const std::string& name, const uint8_t* block)
{
    BitmapInfoHeader h;
    std::memcpy(&h, block, sizeof h);
    const int tableBytes = DibTableBytes(h);
    const int64_t imageBytes = DibStride(h.biWidth, h.biBitCount) * int64_t(h.biHeight);
    const int64_t offset = 14 + kInfoHeaderSize + tableBytes;
    // The remaining header bytes, including the reserved fields, are zero.
    uint8_t fileHeader[14] = {'B', 'M'};
    PutLe32(fileHeader + 2, uint32_t(offset + imageBytes));
    PutLe32(fileHeader + 10, uint32_t(offset));

    FilePtr f(std::fopen(name.c_str(), "wb"));
    if (!f)
        return false;
    const uint8_t* data = block;
    int64_t left = kInfoHeaderSize + tableBytes + imageBytes;
    bool ok = std::fwrite(fileHeader, 1, 14, f.get()) == 14;
    // After the 14-byte file header, the block is written in pieces of at most 32 KiB; the first
    // failed write stops the loop.
    while (ok && left > 0) {
        size_t piece = size_t(std::min<int64_t>(left, 32768));
        ok = std::fwrite(data, 1, piece, f.get()) == piece;
        data += piece;
        left -= int64_t(piece);
    }
    // The file is released from FilePtr so it is closed only once, here. A failing fclose also
    // makes the write fail.
    return std::fclose(f.release()) == 0 && ok;
}

int CBmpImage::Read(const std::string& name)
{
    const std::string& file = UseName(name);
    uint8_t* block = nullptr;
    size_t size = 0;
    // Cleared first, so a failed read leaves no pixels.
    Clear();
    if (ReadBmpBlock(file, false, &block, &size) != BmpStatus::Ok)
        return 0;
    AdoptBlock(block, size);
    m_sourceWidth = m_width;
    m_sourceHeight = m_height;
    if (DibColourCount(*Header()) > 0 && Header()->biCompression != 3) {
        const uint8_t* t = ColourTable();
        int count = DibColourCount(*Header());
        // The table holds blue, green, red per entry; the palette is built as separate red, green
        // and blue arrays.
        uint8_t r[256], g[256], b[256];
        for (int i = 0; i < count; ++i) {
            b[i] = t[i * 4];
            g[i] = t[i * 4 + 1];
            r[i] = t[i * 4 + 2];
        }
        SetPalette(count, r, g, b);
        m_flags = 3;
    }
    return 1;
}

int CBmpImage::Write(const std::string& name)
{
    const std::string& file = UseName(name);
    if (!HasPixels())
        return 0;
    // The palette is copied into the block's table first, so the file gets the current colours.
    CopyPaletteToTable();
    return WriteBmpBlock(file, Block()) ? 1 : 0;
}

} // namespace vesper
