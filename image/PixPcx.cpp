// PCX reading (ZSoft "PCX Technical Reference Manual", version 5): a
// 128-byte header, then every scanline run-length coded: a byte with both
// top bits set counts a run (its low 6 bits) of the next byte, any other
// byte stands for itself. Sizes in the header are checked against the file
// before the row buffers are allocated.

#include "image/PixPcx.h"

#include "common/UserPrompt.h"
#include "image/ImageData.h"

#include <algorithm>
#include <cstring>

namespace vesper {

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPaletteBytes = 768;
constexpr int kMaxRunLength = 63;

int64_t FileSizeOf(FILE* f)
{
    long pos = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    int64_t size = std::ftell(f);
    std::fseek(f, pos, SEEK_SET);
    return size;
}

struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

bool CBufferedFile::Open(const std::string& name)
{
    Close();
    m_fileName = name;
    m_file = std::fopen(name.c_str(), "rb");
    if (!m_file) {
        ShowMessage("File does not exist!");
        return false;
    }
    m_fileSize = FileSizeOf(m_file);
    return true;
}

void CBufferedFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_pos = m_count = 0;
}

bool CBufferedFile::Refill()
{
    if (!m_file)
        return false;
    m_count = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    m_pos = 0;
    return m_count > 0;
}

bool CBufferedFile::ReadHeader(uint8_t header[128])
{
    return m_file && std::fread(header, 1, kHeaderSize, m_file) == size_t(kHeaderSize);
}

bool CBufferedFile::ReadPalette(uint8_t palette[768])
{
    FilePtr f(std::fopen(m_fileName.c_str(), "rb"));
    if (!f || std::fseek(f.get(), -(kPaletteBytes + 1), SEEK_END) != 0)
        return false;
    return std::fgetc(f.get()) == 12
           && std::fread(palette, 1, kPaletteBytes, f.get()) == size_t(kPaletteBytes);
}

void CPixPcx::GetPaletteEntry(int index, uint8_t rgb[3]) const
{
    index &= 0xFF;
    std::memcpy(rgb, m_palette + index * 3, 3);
}

int CPixPcx::GetPixel(int x, int row) const
{
    if (row < 0 || row >= m_height || x < 0 || x >= m_width)
        return 0;
    const uint8_t* r = m_rows[size_t(row)].data();
    if (m_depth == 1)
        return (r[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return r[x];
}

namespace {

// Decodes one scanline of `n` bytes; false when the input ends first.
template <class Next>
bool DecodeLine(Next& next, uint8_t* out, int n)
{
    int i = 0;
    while (i < n) {
        int b = next();
        if (b < 0)
            return false;
        if ((b & 0xC0) == 0xC0) {
            int value = next();
            if (value < 0)
                return false;
            int run = std::min(b & 0x3F, n - i);
            std::memset(out + i, value, size_t(run));
            i += run;
        } else {
            out[i++] = uint8_t(b);
        }
    }
    return true;
}

} // namespace

bool CPixPcx::Read(const std::string& name, int buffered)
{
    m_rows.clear();
    std::memset(m_palette, 0, sizeof m_palette);
    std::unique_ptr<CBufferedFile> reader;
    FilePtr plain;
    int64_t fileSize = 0;

    // 1. Header.
    if (buffered) {
        reader = std::make_unique<CBufferedFile>(1024);
        if (!reader->Open(name) || !reader->ReadHeader(m_header))
            return false;
        fileSize = reader->FileSize();
    } else {
        plain.reset(std::fopen(name.c_str(), "rb"));
        if (!plain) {
            ShowMessage("File does not exist!");
            return false;
        }
        fileSize = FileSizeOf(plain.get());
        if (std::fread(m_header, 1, kHeaderSize, plain.get()) != size_t(kHeaderSize)) {
            ShowMessage("Error reading the header");
            return false;
        }
    }

    // 2, 3, 5. Kind and size, checked before anything is allocated.
    const int bitsPerPixel = m_header[3];
    m_planes = m_header[65];
    const int xmin = m_header[4] | m_header[5] << 8, ymin = m_header[6] | m_header[7] << 8;
    const int xmax = m_header[8] | m_header[9] << 8, ymax = m_header[10] | m_header[11] << 8;
    m_bytesPerLine = m_header[66] | m_header[67] << 8;
    m_depth = bitsPerPixel == 1 ? m_planes : bitsPerPixel;
    m_packedFourBit = bitsPerPixel == 4 && m_planes == 1;
    // 1 bit (1 or 4 planes), 4 bits packed, 8 bits with a palette, and
    // 8 bits in 3 planes (true colour, shown as 24 bits).
    bool known = (bitsPerPixel == 1 && (m_planes == 1 || m_planes == 4))
                 || (bitsPerPixel == 4 && m_planes == 1)
                 || (bitsPerPixel == 8 && (m_planes == 1 || m_planes == 3));
    if (bitsPerPixel == 8 && m_planes == 3)
        m_depth = 24;
    m_width = xmax - xmin + 1;
    m_height = ymax - ymin + 1;
    const int64_t lineBytes = int64_t(m_planes) * m_bytesPerLine;
    const int64_t minLine = (int64_t(m_width) * bitsPerPixel + 7) / 8;
    if (m_header[0] != 10 || !known || m_width <= 0 || m_height <= 0 || m_bytesPerLine < minLine
        || DibImageBytes(m_width, m_height, m_depth) < 0
        || lineBytes * m_height > MaxImageBytes()
        // A run codes at most 63 bytes: a file this short cannot hold the picture.
        || (fileSize - kHeaderSize) * kMaxRunLength / 2 < lineBytes * m_height) {
        ShowMessage("Not suitable pcx file!");
        return false;
    }

    // 4. Trailing palette of 8-bit pictures.
    if (m_depth == 8) {
        if (buffered) {
            if (!reader->ReadPalette(m_palette))
                std::memset(m_palette, 0, sizeof m_palette);
        } else {
            if (std::fseek(plain.get(), -(kPaletteBytes + 1), SEEK_END) != 0) {
                ShowMessage("Error seeking a palette!");
                return false;
            }
            if (std::fgetc(plain.get()) != 12
                || std::fread(m_palette, 1, kPaletteBytes, plain.get()) != size_t(kPaletteBytes)) {
                ShowMessage("Error reading palette!");
                return false;
            }
            std::fseek(plain.get(), kHeaderSize, SEEK_SET);
        }
    }

    // 6, 7. One buffer per row, decoded top to bottom. A file that ends
    // early leaves the remaining rows blank.
    m_rows.assign(size_t(m_height), std::vector<uint8_t>(size_t(std::max<int64_t>(lineBytes, m_width))));
    if (buffered) {
        auto next = [&] { return reader->ReadByte(); };
        for (int y = 0; y < m_height && DecodeLine(next, m_rows[size_t(y)].data(), int(lineBytes)); ++y) {}
    } else {
        FILE* f = plain.get();
        auto next = [f] { return std::getc(f); };
        for (int y = 0; y < m_height && DecodeLine(next, m_rows[size_t(y)].data(), int(lineBytes)); ++y) {}
    }

    if (m_pixelSink) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < (m_depth == 1 ? m_width : int(lineBytes)); ++x)
                m_pixelSink->Put(x, y, uint8_t(m_depth == 1 ? GetPixel(x, y) : m_rows[size_t(y)][size_t(x)]));
    }
    return true;
}

} // namespace vesper
