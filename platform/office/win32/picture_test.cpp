#include "platform/office/win32/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/error.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/test_codec.h"

using office::win32::pictureFrom;
using office::win32::pictureOfDib;

namespace {

// The palette's entries: as many as the header says, or all a depth of 8 bits or less has.
std::size_t paletteOf(WORD bits, DWORD colours) { return colours ? colours : bits <= 8 ? 1u << bits : 0; }

// A packed DIB: header, palette, then pixels 0, 7, 14... row by row.
std::vector<std::uint8_t> dib(LONG width, LONG height, WORD bits, DWORD colours = 0, DWORD compression = BI_RGB) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biClrUsed = colours;
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    const std::size_t palette = paletteOf(bits, colours) * sizeof(RGBQUAD);
    std::vector<std::uint8_t> out(sizeof h + palette + stride * rows);
    std::memcpy(out.data(), &h, sizeof h);
    for (std::size_t i = 0; i < palette; ++i) out[sizeof h + i] = 0xEE;  // not pixels
    for (std::size_t i = sizeof h + palette; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i * 7);
    return out;
}

// An automation object that is no picture.
class NoPicture final : public com::win32::DispatchObject {
public:
    NoPicture() : DispatchObject(com::win32::testing::codec()) {}

private:
    DISPID idOf(std::u16string_view) const override { return DISPID_UNKNOWN; }
    bool has(DISPID) const override { return false; }
    com::Variant call(DISPID, com::win32::Call&) override { return {}; }
};

struct Drawn {
    SHORT type = 0;
    BITMAP bm{};
    std::vector<std::uint8_t> pixels;
};

// What the picture holds, read through IPicture as a receiver reads it.
Drawn read(IPictureDisp* disp) {
    Drawn d;
    IPicture* p = nullptr;
    EXPECT_EQ(disp->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p)), S_OK);
    if (!p) return d;
    OLE_HANDLE handle = 0;
    EXPECT_EQ(p->get_Type(&d.type), S_OK);
    EXPECT_EQ(p->get_Handle(&handle), S_OK);
    DIBSECTION ds{};
    if (GetObjectW(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof ds, &ds) == sizeof ds) {
        d.bm = ds.dsBm;
        const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
        d.pixels.assign(bits, bits + static_cast<std::size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight);
    }
    p->Release();
    return d;
}

}  // namespace

// The picture is a bitmap of the DIB's size holding the DIB's pixels (after any palette),
// whatever its depth; it owns the bitmap and lets it go with its last reference.
TEST(PictureOfDib, IsABitmapOfTheDibsSizeAndPixels) {
    CoInitialize(nullptr);
    struct Case {
        LONG width, height;
        WORD bits;
        DWORD colours;
    };
    for (const Case c : {Case{30, 29, 16, 0}, Case{16, 16, 16, 0}, Case{5, 3, 24, 0}, Case{7, -4, 32, 0},
                         Case{9, 2, 8, 0}, Case{9, 2, 8, 3}, Case{17, 2, 4, 0}, Case{33, 1, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        const auto bytes = dib(c.width, c.height, c.bits, c.colours);
        IPictureDisp* disp = pictureOfDib(bytes);
        ASSERT_NE(disp, nullptr);
        const Drawn d = read(disp);
        ASSERT_FALSE(d.pixels.empty());
        EXPECT_EQ(d.type, PICTYPE_BITMAP);
        EXPECT_EQ(d.bm.bmWidth, c.width);
        EXPECT_EQ(d.bm.bmHeight, c.height < 0 ? -c.height : c.height);
        EXPECT_EQ(d.bm.bmBitsPixel, c.bits);
        const std::size_t start = bytes.size() - d.pixels.size();
        EXPECT_EQ(start, sizeof(BITMAPINFOHEADER) + paletteOf(c.bits, c.colours) * sizeof(RGBQUAD))
            << "the palette is no pixels";
        EXPECT_TRUE(std::equal(d.pixels.begin(), d.pixels.end(), bytes.begin() + static_cast<long>(start)));

        IPicture* p = nullptr;
        ASSERT_EQ(disp->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p)), S_OK);
        OLE_HANDLE handle = 0;
        p->get_Handle(&handle);
        p->Release();
        const auto bitmap = reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle));
        BITMAP bm{};
        EXPECT_NE(GetObjectW(bitmap, sizeof bm, &bm), 0);
        EXPECT_EQ(disp->Release(), 0u);
        EXPECT_EQ(GetObjectW(bitmap, sizeof bm, &bm), 0) << "the picture deleted its bitmap";
    }
}

// Bytes that are no bitmap the picture can take are refused as an invalid picture, without a
// fault, however short or however large their header claims them to be.
TEST(PictureOfDib, RefusesWhatIsNoUncompressedBitmap) {
    auto header = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t v) {
        std::memcpy(b.data() + at, &v, sizeof v);
        return b;
    };
    const auto good = dib(4, 4, 24);
    auto truncated = good;
    truncated.pop_back();
    auto palette = dib(4, 4, 8, 16);
    palette.resize(palette.size() - 17);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"a header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 39)},
        {"pixels cut short", truncated},
        {"a palette without all its pixels", palette},
        {"a header size too small", header(good, 0, 12)},
        {"a header size beyond the bytes", header(good, 0, 100000)},
        {"no width", header(good, 4, 0)},
        {"a negative width", header(good, 4, -4)},
        {"no height", header(good, 8, 0)},
        {"a width too large", header(good, 4, 0x7FFFFFFF)},
        {"a height too large", header(good, 8, 0x7FFFFFFF)},
        {"the lowest height", header(good, 8, INT32_MIN)},
        {"two planes", header(good, 12, 2 | (24 << 16))},
        {"3 bits a pixel", header(good, 12, 1 | (3 << 16))},
        {"run-length compressed", header(good, 16, BI_RLE8)},
        {"more colours than 8 bits hold", header(dib(4, 4, 8, 256), 32, 257)},
        {"bit fields on 24 bits", header(good, 16, BI_BITFIELDS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            IPictureDisp* p = pictureOfDib(c.bytes);
            if (p) p->Release();
            ADD_FAILURE() << "taken as a picture";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), 481);
        }
    }
}

// A picture handed over is read as one, with its bitmap's size, and held while the object
// lives; anything else is no picture.
TEST(PictureFrom, ReadsAPictureAndHoldsIt) {
    CoInitialize(nullptr);
    IPictureDisp* disp = pictureOfDib(dib(30, 29, 16));
    auto picture = pictureFrom(disp);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(disp->Release(), 1u) << "the object holds its own reference";
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(picture->Width(), 30);
    EXPECT_EQ(picture->Height(), 29);

    EXPECT_EQ(pictureFrom(nullptr), nullptr);
    auto* other = new NoPicture();
    EXPECT_EQ(pictureFrom(other), nullptr);
    EXPECT_EQ(other->Release(), 0u);
}
