#pragma once
// Pictures as the ribbon's image callbacks pass them across COM: a device-independent bitmap
// made into an OLE picture (IPictureDisp, which owns its bitmap), and such a picture read back
// on the other side.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/variant.h"

namespace office::win32 {

// A packed DIB (header, colour table, pixels, as a bitmap resource holds it) as a new picture
// of type PICTYPE_BITMAP, the caller's reference. Raises 481 when the bytes are no bitmap.
IPictureDisp* pictureOfDib(const std::vector<std::uint8_t>& dib);

// A picture the other side handed over, held until the object goes.
class PictureRef final : public com::Object {
public:
    explicit PictureRef(IPicture* p);  // takes a reference of its own
    PictureRef(const PictureRef&) = delete;
    PictureRef& operator=(const PictureRef&) = delete;
    ~PictureRef() override;
    short Type() const;  // PICTYPE_*
    long Width() const;  // pixels of its bitmap (0 when it has none)
    long Height() const;

private:
    IPicture* p_;
};

// The picture behind an IDispatch, or null when it is no picture.
std::shared_ptr<PictureRef> pictureFrom(IDispatch* d);

}  // namespace office::win32
