#pragma once
// The in-memory bitmap every picture passes through. It keeps the
// device-independent bitmap layout: a 40-byte info header, a colour table of
// 4-byte entries (blue, green, red, 0), then the pixel rows bottom-up, each
// padded to a multiple of 4 bytes. Row 0 of the pixel memory is the bottom
// row of the picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesper {

struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;          // positive: rows bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;    // 0 plain, 3 bit fields (16/32 bits)
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the info header is 40 bytes on disk and in memory");

constexpr int kInfoHeaderSize = 40;
constexpr int kColourTableBytes = 1024;   // room for 256 entries

// Pictures needing more pixel memory than this are refused: sizes in a file
// are not trusted, and width * height * depth must never overflow.
constexpr int64_t kDefaultMaxImageBytes = 256LL * 1024 * 1024;
int64_t MaxImageBytes();
void SetMaxImageBytes(int64_t bytes);     // fuzzers lower it

// Bytes of one row, padded to 4; -1 when the size is out of range.
int64_t DibStride(int64_t width, int bitsPerPixel);
// stride * height when width, height > 0 and the total is within
// MaxImageBytes(); else -1.
int64_t DibImageBytes(int64_t width, int64_t height, int bitsPerPixel);
// A plain header: 40 bytes, one plane, uncompressed, biClrUsed 0.
void InitInfoHeader(BitmapInfoHeader* h, int width, int height, int bitsPerPixel, int64_t imageBytes);
// biClrUsed if non-zero, else 2^bpp for 1, 4 and 8 bits, else 0.
int DibColourCount(const BitmapInfoHeader& h);

// Source position of destination position d when a line of srcSize pixels
// is stretched to dstSize: nearest neighbour, sampled at pixel centres as a
// colour-on-colour stretch does.
inline int StretchSource(int d, int srcSize, int dstSize)
{
    return int((int64_t(2 * d + 1) * srcSize) / (2 * int64_t(dstSize)));
}

// The 16 colours the colour table starts with (red, green, blue).
extern const uint8_t kStandardColours[16][3];

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

// The palette object of a picture (the platform's logical palette).
struct CPalette {
    std::vector<PaletteEntry> entries;
    // Index of the entry nearest to (r, g, b) by squared distance; the first
    // of equal distances wins. -1 for an empty palette.
    int NearestIndex(int r, int g, int b) const;
};
using PalettePtr = std::shared_ptr<CPalette>;

// The pixel store and base of the file bodies.
class CImageData {
public:
    CImageData() = default;
    virtual ~CImageData();
    CImageData(const CImageData&) = delete;
    CImageData& operator=(const CImageData&) = delete;

    virtual int IsInside(int x, int y) const;
    // Returns the stride on success, 0 when the size is refused or the
    // memory cannot be had.
    virtual int Create(int width, int height, int bitsPerPixel, int flags);
    virtual int GetPixelIndex(int x, int y) const;
    virtual int GetPixelRGB(int x, int y, int* r, int* g, int* b) const;
    virtual int SetPixelIndex(int x, int y, int index);
    virtual int SetPixelRGB(int x, int y, int r, int g, int b);
    virtual int Read(const std::string& name);
    virtual int Write(const std::string& name);

    void SetPalette(int count, const uint8_t* reds, const uint8_t* greens, const uint8_t* blues);
    void SetPaletteEntries(int count, const uint8_t* entries);   // 4 bytes each: r, g, b, unused
    void SetPaletteObject(const PalettePtr& palette);
    PalettePtr GetPalette() const { return m_palette; }
    // Writes the palette (or the standard colours) into the colour table.
    void CopyPaletteToTable();

    // Frees pixels and palette.
    void Clear();

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_flags = 0;          // bit 0: indexed, RGB writes go through the palette
    int m_stride = 0;
    int m_transparentIndex = -1;

    uint8_t* Bits() const { return m_bits; }
    uint8_t* Block() const { return m_info.get(); }
    size_t BlockSize() const { return m_infoSize; }
    BitmapInfoHeader* Header() const { return reinterpret_cast<BitmapInfoHeader*>(m_info.get()); }
    uint8_t* ColourTable() const { return m_info ? m_info.get() + kInfoHeaderSize : nullptr; }
    bool HasPixels() const { return m_info != nullptr; }

    // Takes a complete block (header, colour table, pixels) made elsewhere;
    // the header must already be valid for `size` bytes.
    void AdoptBlock(uint8_t* block, size_t size);
    // Hands the block (header, colour table, pixels) to the caller, who
    // frees it with std::free; the picture is empty afterwards.
    uint8_t* ReleaseBlock(size_t* size);

protected:
    struct FreeBlock { void operator()(uint8_t* p) const; };
    std::unique_ptr<uint8_t, FreeBlock> m_info;
    size_t m_infoSize = 0;
    uint8_t* m_bits = nullptr;
    PalettePtr m_palette;

    void SetFieldsFromHeader();
};

// Adds the name last read or written. Read and Write with an empty name
// use it; a non-empty name replaces it.
class CImageFile : public CImageData {
public:
    explicit CImageFile(const std::string& name = {}) : m_fileName(name) {}
    std::string m_fileName;
    // The size the file itself declares. Equal to the picture's size unless
    // a reader decoded it at a reduced scale.
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;

protected:
    const std::string& UseName(const std::string& name)
    {
        if (!name.empty())
            m_fileName = name;
        return m_fileName;
    }
};

} // namespace vesper
