/*
 * Turns packed DIB bytes into an OLE picture and reads pictures received from the other side. For
 * the first, layoutOf checks every size the header claims before the bytes reach GDI, then the
 * pixels are copied into a DIB section that the new picture owns. For the second, pictureFrom
 * wraps an IPicture in a PictureRef, which holds its own reference and asks the picture afresh for
 * each value.
 */
#include "platform/office/win32/picture.h"

#include <cstring>
#include <limits>

#include "platform/com/error.h"

namespace office::win32 {

namespace {

constexpr int errOutOfMemory = 7;
constexpr int errInvalidPicture = 481;

[[noreturn]] void notABitmap() { com::raiseError(errInvalidPicture, u"Invalid picture"); }

// Where the pixels start and how many bytes they take, checked against what the bytes hold.
// Only uncompressed bitmaps: a DIB section takes its pixels as they are.
struct Layout {
    std::size_t header;  // header with masks and colour table: the BITMAPINFO
    std::size_t pixels;
};

Layout layoutOf(const std::vector<std::uint8_t>& dib) {
    if (dib.size() < sizeof(BITMAPINFOHEADER)) notABitmap();
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // A negative height is allowed and means rows stored top down; the lowest LONG is refused
    // because it has no positive counterpart.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > dib.size() || h.biPlanes != 1 || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min())
        notABitmap();
    const unsigned bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) notABitmap();
    std::size_t masks = 0;
    if (h.biCompression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) notABitmap();
        // After a plain BITMAPINFOHEADER the three colour masks follow as separate DWORDs; a
        // larger header has room for them inside biSize.
        if (h.biSize == sizeof(BITMAPINFOHEADER)) masks = 3 * sizeof(DWORD);
    } else if (h.biCompression != BI_RGB) {
        notABitmap();
    }
    const std::uint64_t maxColours = bits <= 8 ? (1u << bits) : 0;
    // A count of zero means the full palette: 256 entries at 8 bits, none above 8.
    const std::uint64_t colours = h.biClrUsed ? h.biClrUsed : maxColours;
    if (bits <= 8 && colours > maxColours) notABitmap();
    const std::uint64_t header = h.biSize + masks + colours * sizeof(RGBQUAD);
    // Rows are padded to whole DWORDs: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4, so
    // 16 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(h.biWidth) * bits + 31) / 32 * 4;
    const std::uint64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::uint64_t pixels = stride * rows;
    // The header is compared first, so the subtraction cannot wrap below zero.
    if (header > dib.size() || pixels > dib.size() - header) notABitmap();
    return {static_cast<std::size_t>(header), static_cast<std::size_t>(pixels)};
}

}  // namespace

IPictureDisp* pictureOfDib(const std::vector<std::uint8_t>& dib) {
    const Layout l = layoutOf(dib);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        com::raiseError(errOutOfMemory);
    }
    std::memcpy(bits, dib.data() + l.header, l.pixels);
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = bitmap;
    IPictureDisp* picture = nullptr;
    // The picture owns the bitmap from here: it deletes it when its last reference goes.
    const HRESULT hr =
        OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture));
    if (FAILED(hr) || !picture) {
        // No picture took the bitmap over, so it is deleted here before raising.
        DeleteObject(bitmap);
        com::raiseError(errOutOfMemory);
    }
    return picture;
}

// The pointer must not be null.
PictureRef::PictureRef(IPicture* p) : p_(p) { p_->AddRef(); }
PictureRef::~PictureRef() { p_->Release(); }

short PictureRef::Type() const {
    SHORT t = PICTYPE_UNINITIALIZED;
    return SUCCEEDED(p_->get_Type(&t)) ? t : static_cast<short>(PICTYPE_UNINITIALIZED);
}

namespace {

BITMAP bitmapOf(IPicture* p) {
    BITMAP bm{};
    SHORT type = PICTYPE_UNINITIALIZED;
    OLE_HANDLE handle = 0;
    // If any step fails, bm stays zeroed, which is how Width and Height come to report 0.
    if (SUCCEEDED(p->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(p->get_Handle(&handle)) && handle)
        GetObjectW(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof bm, &bm);
    return bm;
}

}  // namespace

long PictureRef::Width() const { return bitmapOf(p_).bmWidth; }
long PictureRef::Height() const { return bitmapOf(p_).bmHeight; }

std::shared_ptr<PictureRef> pictureFrom(IDispatch* d) {
    if (!d) return nullptr;
    IPicture* p = nullptr;
    if (FAILED(d->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p))) || !p) return nullptr;
    // Gives back the reference from QueryInterface on every way out, even if make_shared throws;
    // the PictureRef has taken its own by then.
    struct Drop {
        IPicture* p;
        ~Drop() { p->Release(); }
    } drop{p};
    return std::make_shared<PictureRef>(p);
}

}  // namespace office::win32
