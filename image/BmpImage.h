#pragma once
// BMP files: a 14-byte file header ("BM", size, pixel offset), then a
// device-independent bitmap (info header, colour table, bottom-up rows).

#include "image/ImageData.h"

#include <cstdio>

namespace vesper {

enum class BmpStatus { Ok, OpenFailed, ShortFileHeader, NotBitmap, Bad };

// Reads a BMP file into one malloc'ed block laid out as the bitmap in
// memory: a 40-byte header (older 12-byte headers are widened, longer ones
// cut to 40, top-down files turned bottom-up), the colour table, the pixels.
// Every size and offset is checked against the file before use.
// requireFileHeader false also accepts a bare bitmap without "BM" header.
BmpStatus ReadBmpBlock(const std::string& name, bool requireFileHeader, uint8_t** block,
                       size_t* size);

// Writes header, colour table and pixels of a block laid out as above.
// False when the file cannot be created or a write falls short.
bool WriteBmpBlock(const std::string& name, const uint8_t* block);

// Bytes of the colour table that follows the 40-byte header in memory.
int DibTableBytes(const BitmapInfoHeader& h);

class CBmpImage : public CImageFile {
public:
    explicit CBmpImage(const std::string& name = {}) : CImageFile(name) {}
    int Read(const std::string& name) override;
    int Write(const std::string& name) override;
};

} // namespace vesper
