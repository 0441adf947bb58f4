#pragma once
// The host's side of what crosses to a COM add-in: the ribbon's control and ribbon objects
// served as Office's IRibbonControl and IRibbonUI, everything else as the object model's
// server serves it. A picture the add-in answers (IPictureDisp) comes back as a picture.
#include "platform/com/win32/variant_convert.h"

namespace host::win32 {

const com::win32::ObjectCodec& hostCodec();

}  // namespace host::win32
