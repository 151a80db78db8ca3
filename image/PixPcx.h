#pragma once
// PCX pictures (ZSoft PCX, version 5 and earlier): a 128-byte header,
// run-length coded scanlines, and for 8-bit pictures a 769-byte trailing
// palette (0x0C, then 256 x red, green, blue). Read only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vesper {

// A file read a byte at a time through a buffer.
class CBufferedFile {
public:
    explicit CBufferedFile(size_t bufferSize = 1024) : m_buffer(bufferSize) {}
    ~CBufferedFile() { Close(); }
    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    // Shows "File does not exist!" when the file cannot be opened.
    bool Open(const std::string& name);
    void Close();
    // The next byte, or -1 at the end of the file.
    int ReadByte()
    {
        if (m_pos >= m_count && !Refill())
            return -1;
        return m_buffer[m_pos++];
    }
    bool ReadHeader(uint8_t header[128]);
    // The 768 palette bytes after the 0x0C found 769 bytes before the end.
    bool ReadPalette(uint8_t palette[768]);
    int64_t FileSize() const { return m_fileSize; }

private:
    bool Refill();
    std::string m_fileName;
    std::vector<uint8_t> m_buffer;
    FILE* m_file = nullptr;
    size_t m_pos = 0;
    size_t m_count = 0;
    int64_t m_fileSize = 0;
};

// Receives decoded bytes instead of the row buffers.
class IPcxPixelSink {
public:
    virtual ~IPcxPixelSink() = default;
    virtual void Put(int x, int row, uint8_t value) = 0;
};

class CPixPcx {
public:
    CPixPcx() = default;
    // buffered 1 reads through a CBufferedFile, 0 with plain file calls.
    bool Read(const std::string& name, int buffered = 1);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetDepth() const { return m_depth; }
    int GetPlanes() const { return m_planes; }
    int GetBytesPerLine() const { return m_bytesPerLine; }
    void GetPaletteEntry(int index, uint8_t rgb[3]) const;
    // Depth 1: 255 when the pixel's bit is set, else 0; else the row byte.
    int GetPixel(int x, int row) const;
    // A decoded row: the planes one after another, bytesPerLine each.
    const uint8_t* GetRow(int row) const { return m_rows[size_t(row)].data(); }
    // The 16-colour table of the header (red, green, blue).
    const uint8_t* GetHeaderPalette() const { return m_header + 16; }

    void SetPixelSink(IPcxPixelSink* sink) { m_pixelSink = sink; }

    uint8_t m_header[128] = {};
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerLine = 0;
    int m_depth = 0;
    int m_planes = 0;
    uint8_t m_palette[768] = {};
    int m_packedFourBit = 0;

private:
    bool Decode(int (*next)(void*), void* source);
    IPcxPixelSink* m_pixelSink = nullptr;
    std::vector<std::vector<uint8_t>> m_rows;
};

} // namespace vesper
