/*
 * Tests the picture readers and writers from start to finish: each case builds bytes in memory or
 * a picture through the library, writes them to a temporary file, reads them back through the
 * class under test and compares pixels, palettes, sizes or the messages shown. Byte helpers such
 * as Le16, Le32, PcxHeader and MakeGif lay out BMP, PCX and GIF headers by hand, so that single
 * fields can be bent into defects. Pixel comparisons go through DibToArgb, so readers of different
 * formats are checked against one top-down ARGB list. Tests that check messages use PromptFixture,
 * which collects what is shown in prompt.messages and prompt.captions, and they clear it before
 * each case.
 */
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "image/BmpImage.h"
#include "image/DibImage.h"
#include "image/DibRows.h"
#include "image/GifImage.h"
#include "image/JpegImage.h"
#include "image/PixDib.h"
#include "image/PixPcx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

using namespace vesper;

namespace {

using Bytes = std::vector<uint8_t>;

// Names carry the process id so that runs in parallel processes do not overwrite each other's
// files. Within one run the same name is reused, so each test reads its file before the next write
// to that name.
std::string TempFile(const std::string& name)
{
    return TempDir() + "image-tests-" + std::to_string(getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so a reader that
    // opens the path right after sees every byte.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    // A missing file gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian writers as used in BMP headers. Le16 keeps the low 16 bits, so a height of -2 is
// written as 0xFFFE. Le32 writes the low half first.
void Le16(Bytes& b, int v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Le32(Bytes& b, uint32_t v) { Le16(b, int(v & 0xFFFF)), Le16(b, int(v >> 16)); }

// A picture whose pixel (x, y) has a value computed from both, so that a
// moved row or column shows.
int Pattern(int x, int y, int levels) { return (x * 7 + y * 13 + (x * y) % 5) % levels; }

// A palette picture of the given depth filled with Pattern.
void FillPattern(CDibImage& dib, int width, int height, int bpp)
{
    // Create returns the stride, or 0 on failure. The bits start at zero (the ImageData test
    // checks this), which the OR writes below rely on.
    ASSERT_TRUE(dib.Create(width, height, bpp, -1));
    const int levels = 1 << bpp;
    std::vector<uint8_t> r(static_cast<size_t>(levels)), g(r), b(r);
    // Red spreads over 0..255, green falls from 255 and blue steps by 3, so the entries differ in
    // the ARGB comparisons; with levels 2, entry 1 is red 255, green 254, blue 3.
    for (int i = 0; i < levels; ++i)
        r[size_t(i)] = uint8_t(i * 255 / (levels - 1)), g[size_t(i)] = uint8_t(255 - i), b[size_t(i)] = uint8_t(i * 3);
    dib.SetPalette(levels, r.data(), g.data(), b.data());
    DibView v = ViewOf(*dib.GetBody());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // y counts stored rows, which for these bottom-up pictures start from the bottom.
            uint8_t* row = dib.GetBits() + size_t(y) * v.stride;
            int value = Pattern(x, y, levels);
            // At 4 bits even x goes to the high nibble, and at 1 bit x 0 goes to the top bit. For
            // example, with bpp 4, x 3 and y 0, Pattern gives 21 % 16 = 5, which is ORed into the
            // low nibble of byte 1.
            if (bpp == 8) row[x] = uint8_t(value);
            else if (bpp == 4) row[x / 2] |= uint8_t((x & 1) ? value : value << 4);
            else row[x / 8] |= uint8_t(value << (7 - x % 8));
        }
}

// One top-down ARGB value per pixel with alpha in the top byte; every format is compared in this
// form.
std::vector<uint32_t> Pixels(const DibView& v) { return DibToArgb(v); }

// The image data sub-block sizes of a GIF we wrote (one image, global table).
std::vector<int> GifDataBlocks(const Bytes& gif)
{
    // Skips the 13-byte screen header, then the global table of 2^(n+1) three-byte entries, where
    // n is the low 3 bits of byte 10, then the 10-byte image descriptor and the code size byte.
    // That lands on the first sub-block length: with n 7 it is 13 + 768 + 10 + 1 = 792. No
    // extension block may sit before the image.
    size_t pos = 13 + size_t(3) * (size_t(1) << ((gif[10] & 7) + 1)) + 10 + 1;
    std::vector<int> sizes;
    // A zero length byte ends the sub-blocks, and the position check stops at the end of a cut
    // file.
    while (pos < gif.size() && gif[pos] != 0) {
        sizes.push_back(gif[pos]);
        pos += size_t(gif[pos]) + 1;
    }
    return sizes;
}

// Members are destroyed in reverse order, so scope is undone while the prompt it refers to still
// exists.
struct PromptFixture : ::testing::Test {
    RecordingPrompt prompt;
    ScopedUserPrompt scope{prompt};
};

} // namespace

// ---- bitmap basics ----

TEST(ImageData, CreateLaysOutHeaderTableAndRows)
{
    CImageData image;
    // Strides are the row bytes rounded up to a multiple of 4. For example, 33 pixels at 1 bit
    // need 5 bytes, giving 8, and 3 pixels at 24 bits need 9, giving 12. Depths of 4 and 8 bits
    // list 16 and 256 colours, while 1 bit leaves biClrUsed at 0.
    struct Row { int w, h, bpp, stride, colours; } rows[] = {
        {1, 1, 1, 4, 0}, {33, 2, 1, 8, 0}, {3, 2, 4, 4, 16}, {5, 3, 8, 8, 256}, {3, 2, 24, 12, 0},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(image.Create(r.w, r.h, r.bpp, -1), r.stride);
        const BitmapInfoHeader* h = image.Header();
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biSizeImage, uint32_t(r.stride * r.h));
        EXPECT_EQ(int(h->biClrUsed), r.colours);
        // In these rows m_flags is 0 for palette depths and 2 above 8 bits.
        EXPECT_EQ(image.m_flags, r.bpp <= 8 ? 0 : 2);
        // The table starts with the standard colours: entry 1 dark red,
        // entry 9 red.
        if (r.bpp <= 8) {
            // Entries are 4 bytes each, with red at offset 2.
            EXPECT_EQ(image.ColourTable()[1 * 4 + 2], 128);
        }
        if (r.colours >= 16) {
            EXPECT_EQ(image.ColourTable()[9 * 4 + 2], 255);
            EXPECT_EQ(image.ColourTable()[9 * 4 + 1], 0);
        }
        // The pixels start blank at every depth (the table never runs into them).
        const Bytes blank(size_t(r.stride * r.h), 0);
        EXPECT_EQ(Bytes(image.Bits(), image.Bits() + r.stride * r.h), blank) << r.bpp;
    }
    // 1 bit: the index read is the whole byte holding eight pixels.
    ASSERT_TRUE(image.Create(16, 1, 1, -1));
    image.Bits()[0] = 0xA5;
    EXPECT_EQ(image.GetPixelIndex(3, 0), 0xA5);
    // x 16 is just past the 16-wide row, so the result is -1.
    EXPECT_EQ(image.GetPixelIndex(16, 0), -1);
    // Sizes that would overflow or pass the pixel cap are refused.
    EXPECT_EQ(image.Create(70000, 70000, 24, -1), 0);
    EXPECT_EQ(image.Create(0, 5, 8, -1), 0);
    // A failed Create leaves no pixels behind, even after an earlier Create succeeded.
    EXPECT_FALSE(image.HasPixels());
}

TEST(ImageData, OneArrayGivesAGreyPaletteAndRgbWritesPickTheNearest)
{
    CImageData image;
    ASSERT_TRUE(image.Create(2, 1, 8, -1));
    uint8_t grey[3] = {0, 100, 200};
    // With one array given, it serves for red, green and blue, and flag bits 0 and 1 are both set.
    image.SetPalette(3, grey, nullptr, nullptr);
    EXPECT_EQ(image.m_flags & 3, 3);
    int r, g, b;
    // Of greys 0, 100 and 200, the nearest to (180, 190, 210) is 200, which is index 2.
    ASSERT_TRUE(image.SetPixelRGB(1, 0, 180, 190, 210));
    EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
    ASSERT_TRUE(image.GetPixelRGB(1, 0, &r, &g, &b));
    EXPECT_EQ(r, 200); EXPECT_EQ(g, 200); EXPECT_EQ(b, 200);
    image.SetPixelIndex(0, 0, 77);   // past the palette: no colour
    EXPECT_EQ(image.GetPixelRGB(0, 0, &r, &g, &b), 0);
}

TEST(DibImage, ExtensionTableAndBodies)
{
    // Only the letters after the last dot count. .jpeg, .tif and .pcx are not in this table, and a
    // trailing dot or no dot gives -1.
    struct Row { const char* name; int type; } rows[] = {
        {"a.bmp", ImageBmp}, {"a.GIF", ImageGif}, {"x.y.Jpg", ImageJpeg}, {"a.", -1},
        {"a.jpeg", -1}, {"a.tif", -1}, {"noext", -1}, {"a.pcx", -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ImageTypeOfName(r.name), r.type) << r.name;
    CDibImage dib;
    // Loading a name of unknown type leaves no body and IsValid false.
    dib.Load(TempFile("none.tif"));
    EXPECT_EQ(dib.GetBody(), nullptr);
    EXPECT_FALSE(dib.IsValid());
}

TEST(DibImage, ResizeSamplesNearestAndKeepsIndices)
{
    // Each depth is shrunk from 9 x 6 to 4 x 3, and every new pixel must hold the old index taken
    // from the centre-sampled position.
    for (int bpp : {1, 4, 8}) {
        CDibImage dib;
        FillPattern(dib, 9, 6, bpp);
        const DibView before = ViewOf(*dib.GetBody());
        std::vector<int> old;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                old.push_back(DibPixelIndex(before, x, y));
        dib.Resize(4, 3);
        ASSERT_EQ(dib.GetWidth(), 4);
        const DibView after = ViewOf(*dib.GetBody());
        for (int y = 0; y < 3; ++y)       // picture rows from the top
            for (int x = 0; x < 4; ++x) {
                // Centre sampling (x + 0.5) * 9 / 4 is (2x+1)*9/8 in integers, so x 0..3 map to
                // columns 1, 3, 5 and 7; the rows, (y + 0.5) * 6 / 3, are 1, 3 and 5.
                int sx = (2 * x + 1) * 9 / 8, sy = (2 * y + 1) * 6 / 6;
                // Both views are indexed by stored, bottom-up row, so top picture row y is stored
                // row 2 - y after the resize, and source row sy from the top is stored row 5 - sy.
                EXPECT_EQ(DibPixelIndex(after, x, 2 - y), old[size_t((5 - sy) * 9 + sx)]) << bpp;
            }
    }
}

TEST(DibRows, TransparentIndexIsClearAndIndicesStay)
{
    CDibImage dib;
    FillPattern(dib, 4, 2, 8);
    // In this 2-row picture, stored row 1 is the top row. Pixel (1, 1) has Pattern index 21, which
    // becomes transparent, while pixel 0 of that row has index 13 and stays opaque.
    dib.GetBody()->m_transparentIndex = dib.GetPixelIndex(1, 1);
    const Bytes before(dib.GetBits(), dib.GetBits() + 8);
    std::vector<uint32_t> px = Pixels(ViewOf(*dib.GetBody()));
    EXPECT_EQ(px[1], 0u);                       // top row, x 1
    EXPECT_EQ(px[0] >> 24, 0xFFu);
    // Converting to ARGB must not change the stored indices.
    EXPECT_EQ(Bytes(dib.GetBits(), dib.GetBits() + 8), before);
}

// ---- BMP ----

TEST(Bmp, WriteThenReadGivesTheSamePixels)
{
    // Each depth is written as BMP, then read back through both CDibImage and CPixDib, and each
    // result must match pixel for pixel.
    for (int bpp : {1, 4, 8, 24}) {
        CDibImage dib;
        if (bpp == 24) {
            ASSERT_TRUE(dib.Create(7, 5, 24, -1));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    dib.SetPixelRGB(x, y, x * 30, y * 40, x * y);
        } else {
            FillPattern(dib, 13, 5, bpp);
        }
        const std::string path = TempFile("round" + std::to_string(bpp) + ".bmp");
        ASSERT_TRUE(dib.Write(path));
        const Bytes file = ReadFile(path);
        // The table holds 2^bpp four-byte entries: 8 bytes at 1 bit, 64 at 4 bits, 1024 at 8 bits
        // and none at 24 bits.
        const int table = bpp <= 8 ? 4 << bpp : 0;
        // bfOffBits is the 32-bit field at byte 10. Its high half is zero for these small files,
        // so two bytes are enough.
        const uint32_t offset = file[10] | file[11] << 8;
        EXPECT_EQ(offset, uint32_t(54 + table)) << bpp;
        EXPECT_EQ(file.size(), size_t(54 + table + dib.GetStride() * 5)) << bpp;

        CDibImage back;
        back.Load(path);
        ASSERT_TRUE(back.IsValid());
        CPixDib pix;
        ASSERT_TRUE(pix.Load(path));
        const auto expected = Pixels(ViewOf(*dib.GetBody()));
        EXPECT_EQ(Pixels(ViewOf(*back.GetBody())), expected) << bpp;
        EXPECT_EQ(Pixels(pix.GetView()), expected) << bpp;
        int w, h;
        // With no size mode set, the original width is the written width.
        pix.GetOriginalSize(w, h);
        EXPECT_EQ(w, dib.GetWidth());
    }
}

TEST(Bmp, OlderLongerAndTopDownHeaders)
{
    // 2 x 2 pictures whose top-left pixel is red and bottom-right blue.
    auto file = [](uint32_t headerSize, int bpp, int height, uint32_t compression, Bytes table, Bytes rows) {
        Bytes b = {'B', 'M'};
        Le32(b, 0), Le32(b, 0), Le32(b, uint32_t(14 + headerSize + table.size()));
        Le32(b, headerSize);
        if (headerSize == 12) {
            Le16(b, 2), Le16(b, height), Le16(b, 1), Le16(b, bpp);
        } else {
            Le32(b, 2), Le32(b, uint32_t(height)), Le16(b, 1), Le16(b, bpp), Le32(b, compression);
            Bytes rest(headerSize - 20, 0);
            // The three masks start at header byte 40, which is offset 20 of rest, and read as red
            // 0x00FF0000, green 0x0000FF00 and blue 0x000000FF.
            if (headerSize >= 56 && compression == 3) {   // masks inside the header
                Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
                std::copy(masks.begin(), masks.end(), rest.begin() + 20);
            }
            b.insert(b.end(), rest.begin(), rest.end());
        }
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), rows.begin(), rows.end());
        return b;
    };
    // Rows run bottom-up unless the height is negative, each padded to 4 bytes. In the core file,
    // entry 1 is red and bit 0x80 puts it at the left of both rows, with blue (entry 0) on the
    // right.
    struct Row { const char* name; Bytes bytes; } rows[] = {
        // Core header, 1 bit, 3-byte table entries (blue, green, red).
        {"core1.bmp", file(12, 1, 2, 0, Bytes{255, 0, 0, 0, 0, 255},
                           Bytes{0x80, 0, 0, 0, 0x80, 0, 0, 0})},
        // Top-down 24 bits: the first row in the file is the top.
        {"topdown24.bmp", file(40, 24, -2, 0, {},
                               Bytes{0, 0, 255, 0, 0, 0, 0, 0, /* bottom */ 0, 0, 0, 255, 0, 0, 0, 0})},
        // 108-byte header with its bit-field masks, 32 bits.
        {"v4_bitfields32.bmp", file(108, 32, 2, 3, {},
                                    Bytes{0, 0, 0, 0, 255, 0, 0, 0, /* top */ 0, 0, 255, 0, 0, 0, 0, 0})},
    };
    for (const Row& r : rows) {
        WriteFile(TempFile(r.name), r.bytes);
        CPixDib pix;
        ASSERT_TRUE(pix.Load(TempFile(r.name))) << r.name;
        const auto px = Pixels(pix.GetView());
        ASSERT_EQ(px.size(), 4u);
        // px lists the top row first, so px[0] is top-left and px[3] is bottom-right.
        EXPECT_EQ(px[0], 0xFFFF0000u) << r.name;
        EXPECT_EQ(px[3], 0xFF0000FFu) << r.name;
    }
}

TEST(Bmp, BitFieldsWithAColourCountKeepTheirMasks)
{
    // 1 x 1, 32 bits, bit fields after the header, then a one-entry table
    // the file lists but bit-field pictures do not use.
    Bytes b = {'B', 'M'};
    // The pixel offset counts the 12 mask bytes and the one 4-byte table entry, so the pixel comes
    // after both.
    Le32(b, 0), Le32(b, 0), Le32(b, 14 + 40 + 12 + 4);
    Le32(b, 40), Le32(b, 1), Le32(b, 1), Le16(b, 1), Le16(b, 32);
    // Compression 3, then image size, the two resolutions, biClrUsed 1 and biClrImportant.
    Le32(b, 3), Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 1), Le32(b, 0);
    Le32(b, 0x0000FF00), Le32(b, 0x00FF0000), Le32(b, 0x000000FF);   // red, green, blue
    // The listed table entry. The expected pure red shows it is read neither as a mask nor as the
    // pixel.
    Le32(b, 0x00123456);
    // Under these masks bits 8..15 are red, so this pixel reads as 0xFFFF0000.
    Le32(b, 0x0000FF00);                                              // red
    const std::string path = TempFile("bitfields_clrused.bmp");
    WriteFile(path, b);
    CPixDib pix;
    ASSERT_TRUE(pix.Load(path));
    EXPECT_EQ(Pixels(pix.GetView()), std::vector<uint32_t>{0xFFFF0000u});
    CDibImage dib;
    dib.Load(path);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(Pixels(ViewOf(*dib.GetBody())), std::vector<uint32_t>{0xFFFF0000u});
}

TEST_F(PromptFixture, BmpDefectsFailWithTheirMessage)
{
    // Builds an 8-bit picture with a 40-byte header, with biClrUsed in its usual field; no table
    // or pixels follow unless they are appended.
    auto header = [](int width, int height, uint32_t offset, uint32_t clrUsed) {
        Bytes b = {'B', 'M'};
        Le32(b, 0), Le32(b, 0), Le32(b, offset);
        Le32(b, 40), Le32(b, uint32_t(width)), Le32(b, uint32_t(height));
        Le16(b, 1), Le16(b, 8), Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, clrUsed), Le32(b, 0);
        return b;
    };
    // A valid 2 x 2 file: 8 bytes for the two-entry table and 8 for two rows of stride 4, all
    // zero.
    Bytes small = header(2, 2, 54 + 8, 2);
    small.resize(small.size() + 8 + 8);
    // The short file expects a lower-case message. An empty message means the load must succeed
    // with nothing shown.
    struct Row { const char* name; Bytes bytes; const char* message; } rows[] = {
        {"short.bmp", {'B', 'M', 0}, "read error 1"},
        {"not_bm.bmp", Bytes(60, 'x'), "Invalid bitmap file"},
        {"huge.bmp", header(40000, 40000, 1078, 0), "Read error 1"},
        {"offset_past_end.bmp", header(2, 2, 100000, 2), "Read error 1"},
        {"table_past_end.bmp", header(2, 2, 0, 200), "Read error 1"},
        {"pixels_missing.bmp", header(64, 64, 54 + 8, 2), "Read error 1"},
        {"ok.bmp", small, ""},
    };
    for (const Row& r : rows) {
        prompt.messages.clear();
        const std::string path = TempFile(r.name);
        WriteFile(path, r.bytes);
        CPixDib pix;
        // Success is expected exactly when no message is listed.
        EXPECT_EQ(pix.Load(path), *r.message == 0) << r.name;
        EXPECT_EQ(prompt.messages, *r.message ? std::vector<std::string>{r.message}
                                              : std::vector<std::string>{}) << r.name;
    }
    CPixDib missing;
    // A missing file only has to fail here; its messages are not checked.
    EXPECT_FALSE(missing.Load(TempFile("missing.bmp")));
}

// ---- GIF ----

TEST(Gif, WriteThenReadGivesTheSamePixels)
{
    // The 700 x 300 picture gives enough data for many sub-blocks. Each GIF is saved from a
    // CPixDib that was loaded from BMP.
    struct Row { int w, h, bpp; } rows[] = {{13, 7, 1}, {9, 4, 4}, {31, 17, 8}, {700, 300, 8}};
    for (const Row& r : rows) {
        CDibImage dib;
        FillPattern(dib, r.w, r.h, r.bpp);
        const std::string path = TempFile("round.gif");
        ASSERT_TRUE(dib.Write(TempFile("round.bmp")));   // the body is BMP
        CPixDib pix;
        ASSERT_TRUE(pix.Load(TempFile("round.bmp")));
        ASSERT_TRUE(pix.SaveAs(path));
        const Bytes file = ReadFile(path);
        ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
        // The code size byte follows the screen header, the 2^bpp-entry table and the 10-byte
        // descriptor. At 1 bit it must be 2; at the other depths it equals the depth.
        const size_t codeSizeAt = 13 + size_t(3) * (size_t(1) << r.bpp) + 10;
        EXPECT_EQ(file[codeSizeAt], r.bpp == 1 ? 2 : r.bpp);
        const std::vector<int> blocks = GifDataBlocks(file);
        // Every sub-block except the last must be 251 or 252 bytes long.
        for (size_t i = 0; i + 1 < blocks.size(); ++i) {
            EXPECT_TRUE(blocks[i] == 251 || blocks[i] == 252) << blocks[i];
        }
        EXPECT_EQ(file.back(), ';');

        CGifImage gif;
        // Read returns 1 on success, and pixels come back at 8 bits whatever depth was written.
        ASSERT_EQ(gif.Read(path), 1);
        EXPECT_EQ(gif.m_badCodes, 0);
        EXPECT_EQ(gif.m_decodeResult, kGifOk);
        EXPECT_EQ(gif.m_bitsPerPixel, 8);
        EXPECT_EQ(Pixels(ViewOf(gif)), Pixels(ViewOf(*dib.GetBody()))) << r.w;
    }
}

TEST(Gif, ShortColourTableFillsTheRestOfTheGlobalTableWithBlack)
{
    // 4- and 8-bit BMP files that list only two colours: the GIF's global
    // table still has 2^bpp entries, the ones the picture lacks are black.
    for (int bpp : {4, 8}) {
        Bytes b = {'B', 'M'};
        // Offset 62 is the 54 header bytes plus two 4-byte entries stored as blue, green, red,
        // reserved, so entry 0 is red.
        Le32(b, 0), Le32(b, 0), Le32(b, 54 + 8);
        Le32(b, 40), Le32(b, 2), Le32(b, 1), Le16(b, 1), Le16(b, bpp);
        Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 2), Le32(b, 0);
        Bytes table = {0, 0, 255, 0, /* green */ 0, 255, 0, 0};
        b.insert(b.end(), table.begin(), table.end());
        // At both depths pixel 0 is index 0 and pixel 1 is index 1, with the row padded to 4
        // bytes.
        Bytes row = bpp == 4 ? Bytes{0x01, 0, 0, 0} : Bytes{0, 1, 0, 0};
        b.insert(b.end(), row.begin(), row.end());
        const std::string bmp = TempFile("two_colours.bmp"), gifPath = TempFile("two_colours.gif");
        WriteFile(bmp, b);
        CPixDib pix;
        ASSERT_TRUE(pix.Load(bmp));
        ASSERT_TRUE(pix.SaveAs(gifPath)) << bpp;
        const Bytes file = ReadFile(gifPath);
        ASSERT_GT(file.size(), size_t(13 + 3 * (1 << bpp)));
        // The GIF table holds red, then green, then 3 * (2^bpp - 2) zero bytes: 42 at 4 bits and
        // 762 at 8 bits.
        EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 19), (Bytes{255, 0, 0, 0, 255, 0})) << bpp;
        EXPECT_EQ(Bytes(file.begin() + 19, file.begin() + 13 + 3 * (1 << bpp)),
                  Bytes(size_t(3 * ((1 << bpp) - 2)), 0)) << bpp;
        CGifImage gif;
        ASSERT_EQ(gif.Read(gifPath), 1);
        EXPECT_EQ(Pixels(ViewOf(gif)), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u})) << bpp;
    }
}

TEST(Gif, LongNoisyAndFlatPicturesStayWithinTwelveBits)
{
    // Noise fills the table many times (clear codes at 12 bits); a flat
    // picture makes long strings.
    for (int flat : {0, 1}) {
        CGifImage gif;
        ASSERT_TRUE(gif.Create(512, 400, 8, -1));
        uint8_t ramp[256];
        for (int i = 0; i < 256; ++i)
            ramp[i] = uint8_t(i);
        gif.SetPalette(256, ramp, nullptr, nullptr);
        // A fixed seed gives the same noise on every run. Each pixel takes bits 16..23 of the
        // state.
        uint32_t seed = 12345;
        for (int i = 0; i < 512 * 400; ++i) {
            seed = seed * 1103515245 + 12345;
            gif.Bits()[i] = flat ? 7 : uint8_t(seed >> 16);
        }
        const std::string path = TempFile("noise.gif");
        ASSERT_EQ(gif.Write(path), 1);
        CGifImage back;
        ASSERT_EQ(back.Read(path), 1);
        EXPECT_EQ(back.m_badCodes, 0);
        ASSERT_TRUE(back.HasPixels());
        // At 8 bits the stride of 512 equals the width, so the bits compare as one block.
        EXPECT_EQ(0, std::memcmp(back.Bits(), gif.Bits(), 512 * 400)) << flat;
    }
}

namespace {

// A GIF of a 4-bit picture with rows 0..height-1 holding their own row
// number, with options patched in: the version, the interlace bit, a
// graphic control block with a transparent index.
Bytes MakeGif(int width, int height, bool interlaced, int transparent, const char* version = "89a")
{
    CGifImage gif;
    gif.Create(width, height, 4, -1);
    uint8_t r[16], g[16], b[16];
    // Entries of red 16i, green i and blue 2i keep all 16 colours distinct.
    for (int i = 0; i < 16; ++i)
        r[i] = uint8_t(i * 16), g[i] = uint8_t(i), b[i] = uint8_t(i * 2);
    gif.SetPalette(16, r, g, b);
    for (int row = 0; row < height; ++row)   // picture row 0 is the top
        for (int x = 0; x < width; ++x)
            gif.Bits()[size_t(height - 1 - row) * gif.m_stride + x / 2] |= uint8_t((x & 1) ? row : row << 4);
    const std::string path = TempFile("make.gif");
    gif.Write(path);
    Bytes file = ReadFile(path);
    // The version sits at bytes 3..5, after the signature.
    std::memcpy(file.data() + 3, version, 3);
    // The descriptor follows the 13-byte screen header and the 16-entry table of 48 bytes.
    const size_t descriptor = 13 + 48;
    if (interlaced)
        file[descriptor + 9] |= 0x40;
    if (transparent >= 0) {
        // The graphic control extension is made of the introducer, the label, length 4, a packed
        // byte 1 that sets the transparent flag, a zero delay, the index and a terminator. It goes
        // before the descriptor so that it applies to this image.
        Bytes gce = {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0};
        file.insert(file.begin() + long(descriptor), gce.begin(), gce.end());
    }
    return file;
}

} // namespace

TEST(Gif, InterlacedRowsGoToTheirPasses)
{
    // Interlaced passes store rows 0, 8, 16 and so on, then 4, 12 and so on, then 2, 6, 10 and so
    // on, then the odd rows. For height 10 that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; height 1 uses
    // only the first pass.
    struct Row { int height; std::vector<int> order; } rows[] = {
        {4, {0, 2, 1, 3}},
        {1, {0}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const Row& r : rows) {
        const std::string path = TempFile("interlaced.gif");
        WriteFile(path, MakeGif(3, r.height, true, -1));
        CGifImage gif;
        ASSERT_EQ(gif.Read(path), 1);
        // Stored row k (value k) lands at picture row order[k].
        for (int k = 0; k < r.height; ++k)
            EXPECT_EQ(gif.GetPixelIndex(1, r.height - 1 - r.order[size_t(k)]), k) << r.height;
    }
}

TEST(Gif, TransparentSixteenEntryTableGrowsTo256)
{
    const std::string path = TempFile("transparent.gif");
    WriteFile(path, MakeGif(4, 8, false, 5, "87a"));   // 87a reads like 89a
    CGifImage gif;
    ASSERT_EQ(gif.Read(path), 1);
    EXPECT_EQ(gif.m_transparentIndex, 5);
    const auto& e = gif.GetPalette()->entries;
    ASSERT_EQ(e.size(), 256u);
    // The transparent entry reads as black although the written table gave it red 80. Entries past
    // the file's 16 read as white.
    EXPECT_EQ(e[5].red + e[5].green + e[5].blue, 0);
    // Entry 4 keeps its written red of 4 * 16.
    EXPECT_EQ(e[4].red, 64);
    for (int i = 16; i < 256; ++i)
        ASSERT_TRUE(e[size_t(i)].red == 255 && e[size_t(i)].green == 255 && e[size_t(i)].blue == 255) << i;
    // Through the picture object the index travels on to the drawing rows.
    CPixDib pix;
    ASSERT_TRUE(pix.Load(path));
    EXPECT_EQ(pix.GetTransparentIndex(), 5);
    std::vector<uint32_t> px = Pixels(pix.GetView());
    EXPECT_EQ(px[0] >> 24, 0xFFu);        // row 0 is index 0
    EXPECT_EQ(px[4 * 5], 0u);             // row 5 is the transparent index
    EXPECT_EQ(px[4 * 6] >> 24, 0xFFu);
}

TEST(Gif, DefectiveFilesNeverCrash)
{
    Bytes good = MakeGif(40, 30, false, -1);
    // read is the expected result of Read and pixels tells whether a picture remains. A file cut
    // inside the data still decodes; one that stops before the image, or has zero width, does not.
    // The cut file ends after the descriptor, the code size, one sub-block length and two data
    // bytes.
    struct Row { const char* name; Bytes bytes; int read; bool pixels; } rows[] = {
        {"not_gif.gif", Bytes{'G', 'I', 'F', '7', '8', '9'}, 0, false},
        {"truncated_after_header.gif", Bytes(good.begin(), good.begin() + 13 + 48 + 10 + 1 + 3), 1, true},
        {"no_image.gif", Bytes(good.begin(), good.begin() + 13 + 48), 1, false},
        {"zero_width.gif", good, 0, false},
        {"bad_code_size.gif", good, 1, true},
    };
    // Bytes 5 and 6 of the descriptor are the image width, here set to 0.
    rows[3].bytes[13 + 48 + 5] = 0, rows[3].bytes[13 + 48 + 6] = 0;
    // Byte 10 after the descriptor start is the code size. A size of 11 is recorded as
    // kGifBadCodeSize, yet Read still returns 1 with pixels.
    rows[4].bytes[13 + 48 + 10] = 11;
    for (const Row& r : rows) {
        const std::string path = TempFile(r.name);
        WriteFile(path, r.bytes);
        CGifImage gif;
        EXPECT_EQ(gif.Read(path), r.read) << r.name;
        EXPECT_EQ(gif.HasPixels(), r.pixels) << r.name;
    }
    CGifImage gif;
    WriteFile(TempFile("bad.gif"), rows[4].bytes);
    gif.Read(TempFile("bad.gif"));
    EXPECT_EQ(gif.m_decodeResult, kGifBadCodeSize);

    // Codes past the table are counted, and the picture still decodes.
    Bytes junk = MakeGif(64, 64, false, -1);
    // data is the first sub-block's length byte; every third byte inside that block is overwritten
    // with 0xFF.
    const size_t data = 13 + 48 + 10 + 1;
    for (size_t i = data + 1; i < data + 1 + junk[data]; i += 3)
        junk[i] = 0xFF;
    WriteFile(TempFile("junk.gif"), junk);
    CGifImage j;
    EXPECT_EQ(j.Read(TempFile("junk.gif")), 1);
    EXPECT_TRUE(j.HasPixels());
    EXPECT_GT(j.m_badCodes, 0);
}

TEST_F(PromptFixture, GifFailuresAreQuietAndKeepExistingFiles)
{
    // A true-colour picture is refused before the file is opened: a file of
    // that name keeps its bytes.
    const std::string kept = TempFile("kept.gif");
    const Bytes old = MakeGif(3, 2, false, -1);
    WriteFile(kept, old);
    CGifImage colour;
    ASSERT_TRUE(colour.Create(3, 2, 24, -1));
    // Writing at 24 bits returns 0 and leaves the existing file as it was, and SaveAs through
    // CPixDib does the same.
    EXPECT_EQ(colour.Write(kept), 0);
    EXPECT_EQ(ReadFile(kept), old);
    CPixDib pix;
    ASSERT_TRUE(pix.Create(3, 2, 24));
    EXPECT_EQ(pix.SaveAs(kept), 0);
    EXPECT_EQ(ReadFile(kept), old);

    CGifImage gif;
    ASSERT_TRUE(gif.Create(64, 64, 8, -1));
    EXPECT_EQ(gif.Write(TempFile("no-such-folder/x.gif")), 0);
    EXPECT_EQ(gif.Write("/dev/full"), 0);   // every write falls short
    EXPECT_EQ(CGifImage().Read(TempFile("absent.gif")), 0);
    // None of these failures shows a message.
    EXPECT_TRUE(prompt.messages.empty());
}

// ---- the picture object ----

TEST(PixDib, NamesDispatchOnTheLastThreeLetters)
{
    CDibImage dib;
    FillPattern(dib, 4, 4, 8);
    ASSERT_TRUE(dib.Write(TempFile("n.bmp")));
    CPixDib pix;
    ASSERT_TRUE(pix.Load(TempFile("n.bmp")));
    // SaveAs picks JPEG from the mixed-case .Jpg ending.
    ASSERT_TRUE(pix.SaveAs(TempFile("n.Jpg")));
    // With .jpeg the last three letters are "peg", which no reader takes. The later "n.jPG" loads
    // again, so the match ignores case.
    std::rename(TempFile("n.Jpg").c_str(), TempFile("n.jpeg").c_str());
    for (const char* name : {"n.jpeg", "n.tif", "n"})
        EXPECT_FALSE(CPixDib().Load(TempFile(name))) << name;
    std::rename(TempFile("n.jpeg").c_str(), TempFile("n.jPG").c_str());
    EXPECT_TRUE(CPixDib().Load(TempFile("n.jPG")));
}

namespace {

// Saves a palette picture of the given size as a GIF and loads it with modes.
std::unique_ptr<CPixDib> LoadSized(int width, int height, void (*modes)(CPixDib&), const char* ext = ".gif")
{
    CDibImage dib;
    FillPattern(dib, width, height, 8);
    const std::string bmp = TempFile("sized.bmp"), out = TempFile(std::string("sized") + ext);
    dib.Write(bmp);
    CPixDib source;
    source.Load(bmp);
    source.SaveAs(out);
    auto pix = std::make_unique<CPixDib>();
    // Modes are set on the new object before Load, and the loaded sizes reflect them.
    modes(*pix);
    if (!pix->Load(out))
        return nullptr;
    return pix;
}

} // namespace

TEST(PixDib, SmallPictureIsCentredInTheBox)
{
    // A 50 x 20 picture in a 100 x 100 box sits at ((100 - 50) / 2, (100 - 20) / 2) = (25, 40),
    // unscaled.
    auto pix = LoadSized(50, 20, [](CPixDib& p) { p.SetBoxSize(100, 100); });
    ASSERT_TRUE(pix);
    int w, h;
    pix->GetSize(w, h);
    EXPECT_EQ(w, 50); EXPECT_EQ(h, 20);
    EXPECT_EQ(pix->GetBoxOffsetX(), 25);
    EXPECT_EQ(pix->GetBoxOffsetY(), 40);
    EXPECT_EQ(pix->GetBoxScaleX(), 1.0);
    CPixDib* box = pix->GetBoxImage();
    ASSERT_NE(box, nullptr);
    box->GetSize(w, h);
    EXPECT_EQ(w, 100); EXPECT_EQ(h, 100);
    EXPECT_EQ(box->GetBitsPerPixel(), 24);
    const auto boxPx = Pixels(box->GetView()), picPx = Pixels(pix->GetView());
    // Outside the picture, the box holds one fixed fill colour. The picture covers rows 40..59 and
    // columns 25..74, so rows 39 and 60 are fill.
    EXPECT_EQ(boxPx[0], 0xFFE6EBFAu);
    EXPECT_EQ(boxPx[39 * 100 + 25], 0xFFE6EBFAu);
    EXPECT_EQ(boxPx[40 * 100 + 25], picPx[0]);
    EXPECT_EQ(boxPx[59 * 100 + 74], picPx[19 * 50 + 49]);
    EXPECT_EQ(boxPx[60 * 100 + 74], 0xFFE6EBFAu);
}

TEST(PixDib, EntryModesShrinkAndBox)
{
    // Each row gives the loaded size, the box size, the picture's offset in the box and the box
    // scale; a box width of 0 means no box is made. For 1600 x 1000 with maximum width 800, the
    // picture becomes 800 x 500, and the box scale 100 / 800 = 0.125 gives a 100 x 62 thumbnail
    // (62.5 rounded down) centred at y (100 - 62) / 2 = 19.
    struct Row {
        int w, h;
        void (*modes)(CPixDib&);
        int sizeW, sizeH, boxW, boxH, offX, offY;
        // More traces: 300 x 300 in a 100 x 60 box scales by 0.2 to 60 x 60, at x offset 20. For
        // 400 x 100 with box height 0, the box height comes from the scale, 100 * 0.125 = 12. With
        // maximum 100 x 100, both limits apply, so 400 x 300 becomes 100 x 100. The single row of
        // 1000 x 1 sits at (100 - 1) / 2 = 49.
        double boxScale;
    } rows[] = {
        // An entry: at most 800 wide, thumbnail box 100 x 100.
        {1600, 1000, [](CPixDib& p) { p.SetBoxSize(100, 100); p.SetMaxSize(800, 0); },
         800, 500, 100, 100, 0, 19, 100.0 / 800},
        {200, 400, [](CPixDib& p) { p.SetBoxSize(100, 100); p.SetMaxSize(800, 0); },
         200, 400, 100, 100, 25, 0, 0.25},
        {300, 300, [](CPixDib& p) { p.SetBoxSize(100, 60); }, 300, 300, 100, 60, 20, 0, 0.2},
        {400, 100, [](CPixDib& p) { p.SetBoxSize(50, 0); }, 400, 100, 50, 12, 0, 0, 0.125},
        {30, 20, [](CPixDib& p) { p.SetBoxSize(0, 40); }, 30, 20, 30, 20, 0, 0, 1.0},
        {400, 300, [](CPixDib& p) { p.SetFitSize(0, 150); }, 200, 150, 0, 0, 0, 0, 1.0},
        {400, 300, [](CPixDib& p) { p.SetMaxSize(0, 600); }, 400, 300, 0, 0, 0, 0, 1.0},
        {400, 300, [](CPixDib& p) { p.SetMaxSize(100, 100); }, 100, 100, 0, 0, 0, 0, 1.0},
        // Extreme aspect: the thumbnail keeps at least one row.
        {1000, 1, [](CPixDib& p) { p.SetBoxSize(100, 100); }, 1000, 1, 100, 100, 0, 49, 0.1},
    };
    for (const Row& r : rows) {
        auto pix = LoadSized(r.w, r.h, r.modes);
        ASSERT_TRUE(pix) << r.w;
        int w, h;
        pix->GetSize(w, h);
        EXPECT_EQ(w, r.sizeW) << r.w << "x" << r.h;
        EXPECT_EQ(h, r.sizeH) << r.w << "x" << r.h;
        pix->GetOriginalSize(w, h);
        EXPECT_EQ(w, r.w); EXPECT_EQ(h, r.h);
        // The scale is the loaded width over the original width.
        EXPECT_DOUBLE_EQ(pix->GetScaleX(), double(r.sizeW) / r.w);
        if (r.boxW == 0) {
            EXPECT_EQ(pix->GetBoxImage(), nullptr);
            continue;
        }
        ASSERT_NE(pix->GetBoxImage(), nullptr);
        pix->GetBoxImage()->GetSize(w, h);
        EXPECT_EQ(w, r.boxW) << r.w << "x" << r.h;
        EXPECT_EQ(h, r.boxH) << r.w << "x" << r.h;
        EXPECT_EQ(pix->GetBoxOffsetX(), r.offX) << r.w << "x" << r.h;
        EXPECT_EQ(pix->GetBoxOffsetY(), r.offY) << r.w << "x" << r.h;
        EXPECT_DOUBLE_EQ(pix->GetBoxScaleX(), r.boxScale) << r.w << "x" << r.h;
    }
}

TEST_F(PromptFixture, ResizeThatCannotBeMadeFailsTheLoadWithItsMessage)
{
    // 1 x 100000000 at 8 bits passes the pixel memory cap.
    for (const char* ext : {".gif", ".jpg"}) {
        prompt.messages.clear();
        // The requested 1 x 100000000 size makes the resize fail, and for JPEG too the expected
        // message names GIF.
        auto pix = LoadSized(4, 4, [](CPixDib& p) { p.SetMaxSize(1, 100000000); }, ext);
        EXPECT_EQ(pix, nullptr) << ext;
        EXPECT_EQ(prompt.messages, std::vector<std::string>{"Read GIF error 1"}) << ext;
    }
}

TEST(PixDib, NearestColourDefaultPalettesAndSetPixel)
{
    CPixDib pix;
    ASSERT_TRUE(pix.Create(10, 2, 8));
    pix.BuildDefaultPalette();
    const auto& cube = pix.GetPaletteEntries();
    // Blue fastest, then red, then green; 40 black entries at the end.
    EXPECT_EQ(cube[1].blue, 51); EXPECT_EQ(cube[6].red, 51); EXPECT_EQ(cube[36].green, 51);
    EXPECT_EQ(cube[215].red + cube[215].green + cube[215].blue, 765);
    EXPECT_EQ(cube[255].red + cube[255].green + cube[255].blue, 0);
    EXPECT_EQ(pix.NearestColour(0x000000), 0);                 // first of equal (216..255 tie)
    // 0x33 is red 51 (step 1) and 0xCC is green 204 (step 4), so the index is 4 * 36 + 1 * 6 + 0 =
    // 150.
    EXPECT_EQ(pix.NearestColour(0x33CC00), 4 * 36 + 1 * 6);     // red 51, green 204
    pix.SetPixel(3, 0, 0xFF0000);                               // top row
    // Red 255 is red step 5, index 30. In a 2-row bottom-up picture the top row is the second half
    // of the bits, hence size / 2 + 3.
    EXPECT_EQ(pix.GetBits()[pix.GetImageSize() / 2 + 3], 5 * 6);
    pix.SetPixel(10, 0, 0xFFFFFF);                              // outside: ignored

    // With 1 given to the constructor, entry 200 of the default palette is grey 200.
    CPixDib grey(1);
    ASSERT_TRUE(grey.Create(2, 2, 8));
    grey.BuildDefaultPalette();
    EXPECT_EQ(grey.GetPaletteEntries()[200].green, 200);

    CPixDib mono;
    ASSERT_TRUE(mono.Create(9, 1, 1));
    mono.BuildDefaultPalette();
    // Pixel 8 of a 9-wide 1-bit row is the top bit of byte 1, and light grey sets it, choosing
    // index 1.
    mono.SetPixel(8, 0, 0xF0F0F0);
    EXPECT_EQ(mono.GetBits()[1], 0x80);
}

// ---- PCX ----

namespace {

Bytes PcxHeader(int bpp, int planes, int width, int height, int bytesPerLine)
{
    // Fields as PCX places them: maker at byte 0, version at 1, encoding at 2, bits per plane at
    // 3, and xmin and ymin at 4..7 left zero. xmax and ymax at 8..11 hold width - 1 and height -
    // 1, planes are at 65 and bytes per line at 66..67, little-endian.
    Bytes h(128, 0);
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = uint8_t(bpp);
    h[8] = uint8_t(width - 1), h[9] = uint8_t((width - 1) >> 8);
    h[10] = uint8_t(height - 1), h[11] = uint8_t((height - 1) >> 8);
    h[65] = uint8_t(planes);
    h[66] = uint8_t(bytesPerLine), h[67] = uint8_t(bytesPerLine >> 8);
    return h;
}

} // namespace

TEST_F(PromptFixture, PcxOddWidthRunsAndPalette)
{
    // 3 x 2, 8 bits, bytesPerLine 4: the padding byte of each line is dropped.
    Bytes f = PcxHeader(8, 1, 3, 2, 4);
    // A byte with both top bits set is a run: its low 6 bits are the count and the next byte is
    // the value. Row 1 is one 0xC5, then literals 1 and 2 and padding 9. Row 2 is three zeros and
    // padding 7.
    Bytes data = {0xC1, 0xC5, 0x01, 0x02, 0x09, /* row 2 */ 0xC3, 0x00, 0x07};
    f.insert(f.end(), data.begin(), data.end());
    // 12 is the 0x0C marker, followed by 256 entries of red i, green 255 - i and blue 7.
    f.push_back(12);
    for (int i = 0; i < 256; ++i)
        f.push_back(uint8_t(i)), f.push_back(uint8_t(255 - i)), f.push_back(7);
    const std::string path = TempFile("odd_width.pcx");
    WriteFile(path, f);

    CPixPcx pcx;
    ASSERT_TRUE(pcx.Read(path, 1));
    EXPECT_EQ(pcx.GetWidth(), 3);
    // A value at or above 0xC0 can only be stored as a run, and it reads back as 0xC5.
    EXPECT_EQ(pcx.GetPixel(0, 0), 0xC5);
    EXPECT_EQ(pcx.GetPixel(1, 0), 1);
    EXPECT_EQ(pcx.GetPixel(2, 1), 0);
    CPixPcx plain;
    ASSERT_TRUE(plain.Read(path, 0));
    // The plain and buffered readers must find the same trailing palette.
    EXPECT_EQ(std::memcmp(plain.m_palette, pcx.m_palette, 768), 0);

    CPixDib pix;
    ASSERT_TRUE(pix.Load(path));
    ASSERT_EQ(pix.GetBitsPerPixel(), 8);
    const uint8_t* top = pix.GetBits() + 4;   // stride 4, bottom-up
    EXPECT_EQ(top[0], 0xC5); EXPECT_EQ(top[1], 1); EXPECT_EQ(top[2], 2);
    // The bottom row holds the run of zeros.
    EXPECT_EQ(pix.GetBits()[0], 0); EXPECT_EQ(pix.GetBits()[2], 0);
    EXPECT_EQ(pix.GetPaletteEntries()[0xC5].red, 0xC5);
    EXPECT_EQ(pix.GetPaletteEntries()[0xC5].green, 255 - 0xC5);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(PromptFixture, PcxDepthsAndDefects)
{
    // 1 bit, 10 pixels wide: bit order as in a bitmap; black and white.
    Bytes mono = PcxHeader(1, 1, 10, 1, 2);
    // Each row is 2 bytes: a literal 0xA5, then a run of one 0x80. Byte 0 must come back
    // unchanged, keeping the file's bit order.
    mono.push_back(0xA5), mono.push_back(0xC0 | 1), mono.push_back(0x80);
    WriteFile(TempFile("mono.pcx"), mono);
    CPixDib pix;
    ASSERT_TRUE(pix.Load(TempFile("mono.pcx")));
    EXPECT_EQ(pix.GetBitsPerPixel(), 1);
    EXPECT_EQ(pix.GetBits()[0], 0xA5);
    // Entry 1 is white.
    EXPECT_EQ(pix.GetPaletteEntries()[1].red, 255);

    // 4 bits in four planes: pixel 0 has planes 0 and 2 set (index 5).
    Bytes planar = PcxHeader(1, 4, 2, 1, 2);
    // Each plane gives one bit per pixel, with plane 0 lowest. Pixel 0 has planes 0 and 2 (1 + 4 =
    // 5) and pixel 1 has plane 3 (8), packed as 0x58.
    Bytes rows = {0x80, 0, 0, 0, 0x80, 0, 0x40, 0};
    planar.insert(planar.end(), rows.begin(), rows.end());
    WriteFile(TempFile("planar.pcx"), planar);
    ASSERT_TRUE(pix.Load(TempFile("planar.pcx")));
    EXPECT_EQ(pix.GetBitsPerPixel(), 4);
    EXPECT_EQ(pix.GetBits()[0], 0x58);
    // As in the standard table, entry 9 is red.
    EXPECT_EQ(pix.GetPaletteEntries()[9].red, 255);

    prompt.messages.clear();
    Bytes badMaker = PcxHeader(8, 1, 3, 2, 4);
    // A maker byte other than 10 is refused.
    badMaker[0] = 5;
    Bytes inverted = PcxHeader(8, 1, 3, 2, 4);
    inverted[4] = 9;                                   // xmin 9 > xmax 2
    // A 60000 x 60000 picture is refused with the same messages as the other header faults.
    Bytes huge = PcxHeader(8, 1, 60000, 60000, 60000);
    // Header faults show two messages, and a short file shows only the final one.
    struct Row { const char* name; Bytes bytes; std::vector<std::string> messages; } defects[] = {
        {"bad_maker.pcx", badMaker, {"Not suitable pcx file!", "Sorry but couldn't load PCX file."}},
        {"xmax_below_xmin.pcx", inverted, {"Not suitable pcx file!", "Sorry but couldn't load PCX file."}},
        {"huge.pcx", huge, {"Not suitable pcx file!", "Sorry but couldn't load PCX file."}},
        {"short.pcx", Bytes(20, 10), {"Sorry but couldn't load PCX file."}},
    };
    for (const Row& r : defects) {
        prompt.messages.clear();
        WriteFile(TempFile(r.name), r.bytes);
        EXPECT_FALSE(CPixDib().Load(TempFile(r.name))) << r.name;
        EXPECT_EQ(prompt.messages, r.messages) << r.name;
    }
    // A missing trailing palette: the plain reader names the fault and
    // fails; the buffered one (the picture object's) goes on with black.
    Bytes noPalette = PcxHeader(8, 1, 3, 2, 4);
    // Eight literal bytes fill both 4-byte lines, leaving no room for the 769 palette bytes.
    for (int i = 0; i < 8; ++i)
        noPalette.push_back(uint8_t(i + 1));
    Bytes badMarker = noPalette;
    // A full-length palette behind marker 11 instead of 12.
    badMarker.push_back(11);
    badMarker.insert(badMarker.end(), 768, 200);
    struct PaletteRow { const char* name; Bytes bytes; const char* message; } palettes[] = {
        {"no_palette.pcx", noPalette, "Error seeking a palette!"},
        {"bad_marker.pcx", badMarker, "Error reading palette!"},
    };
    for (const PaletteRow& r : palettes) {
        WriteFile(TempFile(r.name), r.bytes);
        prompt.messages.clear();
        CPixPcx plainReader;
        EXPECT_FALSE(plainReader.Read(TempFile(r.name), 0)) << r.name;
        EXPECT_EQ(prompt.messages, std::vector<std::string>{r.message}) << r.name;
        prompt.messages.clear();
        CPixDib black;
        ASSERT_TRUE(black.Load(TempFile(r.name))) << r.name;
        EXPECT_TRUE(prompt.messages.empty()) << r.name;
        // Entries 200 and 1 both being black makes the sum 0.
        EXPECT_EQ(black.GetPaletteEntries()[200].red + black.GetPaletteEntries()[1].green, 0) << r.name;
    }

    prompt.messages.clear();
    CPixPcx unbuffered;
    WriteFile(TempFile("short.pcx"), Bytes(20, 10));
    // Each unbuffered failure shows one message: first the short header, then the missing file.
    EXPECT_FALSE(unbuffered.Read(TempFile("short.pcx"), 0));
    EXPECT_FALSE(unbuffered.Read(TempFile("absent.pcx"), 0));
    EXPECT_EQ(prompt.messages, (std::vector<std::string>{"Error reading the header", "File does not exist!"}));
}

// ---- JPEG ----

namespace {

// A greyscale JPEG made with the library directly.
void WriteGreyJpeg(const std::string& path, int width, int height)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width), c.image_height = JDIMENSION(height);
    c.input_components = 1, c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    // TRUE writes a full set of tables, so the file carries its quantisation tables.
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    // Every row is the same ramp, from 0 at x 0 to 255 at the last column.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = uint8_t(x * 255 / (width - 1));
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The file is closed only after jpeg_finish_compress has written the last bytes.
    std::fclose(f);
}

} // namespace

TEST_F(PromptFixture, JpegGreyColourQualityAndErrors)
{
    WriteGreyJpeg(TempFile("grey.jpg"), 64, 8);
    CJpegImage grey;
    ASSERT_EQ(grey.Read(TempFile("grey.jpg")), 1);
    // Greyscale decodes to 8 bits with a 256-entry grey palette, where entry 77 is grey 77.
    EXPECT_EQ(grey.m_bitsPerPixel, 8);
    ASSERT_EQ(grey.GetPalette()->entries.size(), 256u);
    EXPECT_EQ(grey.GetPalette()->entries[77].green, 77);
    // The right-most pixel of the ramp must come back within 4 levels of white.
    EXPECT_NEAR(grey.GetPixelIndex(63, 0), 255, 4);

    CDibImage colour;
    ASSERT_TRUE(colour.Create(48, 32, 24, -1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            colour.SetPixelRGB(x, y, x * 5, y * 8, 255 - x * 5);
    CJpegImage writer;
    // A new writer starts at quality 30.
    EXPECT_EQ(writer.m_quality, 30);
    writer.Create(48, 32, 24, -1);
    std::memcpy(writer.Bits(), colour.GetBits(), size_t(colour.GetStride()) * 32);
    // Write returns 1 on success. The 24-bit rows are copied as stored.
    ASSERT_EQ(writer.Write(TempFile("colour.jpg")), 1);
    // Quality 30 scales the first luminance quantiser entry 16 to 27.
    const Bytes file = ReadFile(TempFile("colour.jpg"));
    const uint8_t dqt[] = {0xFF, 0xDB};
    auto at = std::search(file.begin(), file.end(), std::begin(dqt), std::end(dqt));
    ASSERT_NE(at, file.end());
    // After the marker come a 2-byte length and one precision and table byte, so byte 5 is the
    // first entry. With the usual scaling, quality 30 gives a factor of 5000 / 30 = 166, and (16 *
    // 166 + 50) / 100 = 27.
    EXPECT_EQ(at[5], 27);
    CJpegImage back;
    ASSERT_EQ(back.Read(TempFile("colour.jpg")), 1);
    EXPECT_EQ(back.m_bitsPerPixel, 8);
    // Colour JPEG comes back as 8-bit indices with at most 128 palette entries.
    EXPECT_LE(back.GetPalette()->entries.size(), 128u);
    int r, g, b;
    ASSERT_TRUE(back.GetPixelRGB(47, 0, &r, &g, &b));   // bottom right: red high, blue low
    EXPECT_GT(r, 180); EXPECT_LT(b, 80);
    EXPECT_TRUE(prompt.messages.empty());

    Bytes broken = Bytes(file.begin(), file.begin() + 40);
    // A copy cut to 40 bytes with byte 3 altered must fail to read and leave no pixels.
    broken[3] ^= 0x55;
    WriteFile(TempFile("broken.jpg"), broken);
    CJpegImage bad;
    EXPECT_EQ(bad.Read(TempFile("broken.jpg")), 0);
    EXPECT_FALSE(bad.HasPixels());
    // The library error is shown once, in a box captioned "JPEG Error".
    ASSERT_EQ(prompt.captions.size(), 1u);
    EXPECT_EQ(prompt.captions[0], "JPEG Error");
    EXPECT_FALSE(prompt.messages[0].empty());
    // A missing file fails without adding a message.
    EXPECT_EQ(bad.Read(TempFile("absent.jpg")), 0);
    EXPECT_EQ(prompt.messages.size(), 1u);
    // A write that falls short is the library's error: box and 0.
    EXPECT_EQ(writer.Write("/dev/full"), 0);
    ASSERT_EQ(prompt.captions.size(), 2u);
    EXPECT_EQ(prompt.captions[1], "JPEG Error");
}

TEST(Jpeg, ShrunkEntryKeepsExactSizes)
{
    // Decoded at a reduced scale; final and original sizes stay exact.
    auto pix = LoadSized(1603, 1001, [](CPixDib& p) { p.SetBoxSize(100, 100); p.SetMaxSize(800, 0); }, ".jpg");
    ASSERT_TRUE(pix);
    int w, h;
    pix->GetSize(w, h);
    // 1603 x 1001 under a maximum width of 800 gives height int(800 / 1603 * 1001) = 499, even
    // though the decode ran at a reduced scale.
    EXPECT_EQ(w, 800); EXPECT_EQ(h, int(800.0 / 1603 * 1001));
    pix->GetOriginalSize(w, h);
    EXPECT_EQ(w, 1603); EXPECT_EQ(h, 1001);
    pix->GetBoxImage()->GetSize(w, h);
    EXPECT_EQ(w, 100); EXPECT_EQ(h, 100);
}
