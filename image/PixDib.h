#pragma once
// The picture object of project entries, thumbnails, the composition view
// and the file browser. Loads BMP, GIF, JPG and PCX files (chosen by the
// last three letters of the name), fits or shrinks the picture to a
// requested size and makes the thumbnail box. Memory layout: one block of
// 40-byte header, colour table (4-byte entries blue, green, red, 0) and
// bottom-up pixel rows padded to 4 bytes.

#include "image/DibRows.h"
#include "image/ImageData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesper {

class CDibImage;

class CPixDib {
public:
    explicit CPixDib(int grayscale = 0);
    ~CPixDib();
    CPixDib(const CPixDib&) = delete;
    CPixDib& operator=(const CPixDib&) = delete;

    // Loads by the last three letters, upper-cased: "BMP", "GIF", "JPG",
    // "PCX"; anything else fails. False on failure (messages as the file's
    // reader shows them; a GIF or JPG that cannot be read fails silently).
    bool Load(const std::string& name);

    // Modes for the next Load; a zero means that size is not given.
    void SetFitSize(int width, int height);
    void SetBoxSize(int width, int height);
    void SetMaxSize(int width, int height);

    void GetSize(int& width, int& height) const;
    void GetOriginalSize(int& width, int& height) const;
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetBoxScaleX() const { return m_boxScaleX; }
    double GetBoxScaleY() const { return m_boxScaleY; }
    int GetBoxOffsetX() const { return m_boxOffsetX; }
    int GetBoxOffsetY() const { return m_boxOffsetY; }
    int GetBoxWidth() const { return m_boxWidth; }
    int GetBoxHeight() const { return m_boxHeight; }
    CPixDib* GetBoxImage() const { return m_boxImage.get(); }

    // Drawing data: header, colour table, pixels, and a view of them for
    // DibRowToArgb (which honours the transparent index).
    bool IsValid() const { return m_header != nullptr; }
    const BitmapInfoHeader* GetHeader() const { return m_header; }
    const uint8_t* GetColourTable() const { return m_colourTable; }
    uint8_t* GetBits() const { return m_bits; }
    int GetColourCount() const { return m_colourCount; }
    int GetImageSize() const { return m_imageSize; }
    int GetBitsPerPixel() const { return m_header ? m_header->biBitCount : 0; }
    int GetTransparentIndex() const { return m_transparentIndex; }
    const std::vector<PaletteEntry>& GetPaletteEntries() const { return m_palette; }
    DibView GetView() const;

    // A blank picture (zero pixels, standard colours); false when refused.
    bool Create(int width, int height, int bitsPerPixel);
    // colour is 0x00RRGGBB; y counts from the top; outside is ignored.
    void SetPixel(int x, int y, uint32_t colour);
    // The colour-table index nearest to 0x00RRGGBB by |dR| + |dG| + |dB|.
    int NearestColour(uint32_t colour) const;
    void BuildPalette();
    void BuildDefaultPalette();

    // BMP files of our own (messages "read error 1", "Invalid bitmap
    // file", "Read error 1", "write error").
    bool ReadBmp(const std::string& name);
    bool WriteBmp(const std::string& name) const;
    // Writes with the writer of the name's ending (BMP, GIF, JPG); 0 for
    // another ending or a failed write.
    int SaveAs(const std::string& name) const;

    void Clear();

private:
    bool LoadDib(const std::string& name, int type);
    bool LoadPcx(const std::string& name);
    void Adopt(uint8_t* block);
    void PlanSize(int width, int height, bool store, int* outWidth, int* outHeight);
    void MakeBox();

    struct FreeBlock { void operator()(uint8_t* p) const; };
    std::unique_ptr<uint8_t, FreeBlock> m_block;   // header, colour table, pixels
    uint8_t* m_colourTable = nullptr;
    uint8_t* m_bits = nullptr;
    BitmapInfoHeader* m_header = nullptr;
    int m_imageSize = 0;
    int m_colourCount = 0;
    std::vector<PaletteEntry> m_palette;
    int m_grayscale = 0;
    int m_paletteBuilt = 0;
    int m_transparentIndex = -1;

    int m_fitMode = 0, m_fitWidth = 0, m_fitHeight = 0;
    std::unique_ptr<CPixDib> m_boxImage;
    int m_boxMode = 0, m_boxWidth = 0, m_boxHeight = 0;
    double m_boxScaleX = 1.0, m_boxScaleY = 1.0;
    int m_boxOffsetX = 0, m_boxOffsetY = 0;
    int m_shrinkMode = 0, m_shrinkWidth = 0, m_shrinkHeight = 0;
    double m_scaleX = 1.0, m_scaleY = 1.0;
    int m_originalWidth = 0, m_originalHeight = 0;
};

} // namespace vesper
