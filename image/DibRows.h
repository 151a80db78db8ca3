#pragma once
// Pixel rows of a bitmap as plain colour values, for whoever draws or
// encodes them: the UI wraps the 32-bit rows in a QImage (Format_ARGB32),
// the JPEG writer takes the RGB rows. No toolkit here.

#include "image/ImageData.h"

#include <cstdint>
#include <vector>

namespace vesper {

// A read-only look at a bitmap in the device-independent layout.
struct DibView {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int stride = 0;
    uint32_t compression = 0;          // 3: colourTable holds three bit masks
    const uint8_t* bits = nullptr;     // memory row 0 = bottom picture row
    const uint8_t* colourTable = nullptr;   // 4-byte entries: blue, green, red, 0
    int colourCount = 0;
    int transparentIndex = -1;         // pixels of this index come out clear

    bool IsValid() const { return bits && width > 0 && height > 0 && stride > 0; }
};

DibView ViewOf(const CImageData& image);

// The colour index of pixel x in memory row `memRow` (1, 4 and 8 bits:
// the pixel's own bits, not the byte holding them); -1 for other depths.
int DibPixelIndex(const DibView& v, int x, int memRow);

// Converts rows of one bitmap; the colour lookup is built once.
class DibRowReader {
public:
    explicit DibRowReader(const DibView& v);
    // Picture row `row` (0 = top) as 0xAARRGGBB values: opaque, except
    // pixels of the transparent index, which are 0 (fully clear).
    void Argb(int row, uint32_t* out) const;
    // Picture row `row` (0 = top) as red, green, blue bytes (opaque).
    void Rgb(int row, uint8_t* out) const;

private:
    DibView m_view;
    uint32_t m_lut[256];        // palette pictures: index -> 0xAARRGGBB
    uint32_t m_opaque[256];     // the same with the transparent entry's colour
    uint32_t m_masks[3] = {};   // 16 and 32 bits: red, green, blue
};

// One row of a picture; DibRowReader for many.
void DibRowToArgb(const DibView& v, int row, uint32_t* out);

// The whole picture, top row first, width * height values.
std::vector<uint32_t> DibToArgb(const DibView& v);

} // namespace vesper
