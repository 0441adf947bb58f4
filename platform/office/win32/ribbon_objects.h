#pragma once
// The host's ribbon objects as the add-in's ribbon code knows them: an IRibbonControl
// read into office::IRibbonControl (id, tag, context), an IRibbonUI wrapped as
// office::IRibbonUI. Everything else goes to the codec of the object model.
#include "platform/com/win32/late_bound.h"
#include "platform/com/win32/variant_convert.h"
#include "platform/office/ribbon.h"
#include "platform/office/win32/office_interfaces.h"

namespace office::win32 {

// The control passed to a callback. Read through IRibbonControl, or by name when the
// object answers IDispatch alone.
std::shared_ptr<office::IRibbonControl> ribbonControlFrom(IDispatch* d, const com::win32::ObjectCodec& codec);

class RibbonUIRef final : public office::IRibbonUI {
public:
    explicit RibbonUIRef(IDispatch* d, com::win32::ObjectCodec codec);
    void Invalidate() override;
    void InvalidateControl(const std::u16string& ControlID) override;
    void InvalidateControlMso(const std::u16string& ControlID) override;
    void ActivateTab(const std::u16string& ControlID) override;
    IDispatch* get() const { return ref_.get(); }

private:
    void byName(const char16_t* name, const std::u16string& id);
    com::win32::DispatchRef ref_;
    com::win32::ObjectCodec codec_;
    com::win32::DispIdCache ids_;
};

// The add-in's codec: the ribbon's objects first, the rest as objectModel says.
com::win32::ObjectCodec addinCodec(com::win32::ObjectCodec objectModel);

}  // namespace office::win32
