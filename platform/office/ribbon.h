#pragma once
// The ribbon host: builds an add-in's ribbon from its customUI XML (the
// 2006/01 customUI schema) and calls the callbacks the XML names through the
// add-in object's com::Dispatchable, resolving names without regard to case.
//
// Usage (the COM add-in host does this at connection; tests may do it directly):
//
//   auto ribbon = office::RibbonHost::create(addinObject, application);
//   ribbon->load(addin->GetCustomUI(u"Microsoft.Excel.Workbook"));  // throws RibbonError
//   ribbon->load(extraUiXml);                                        // more tabs, same add-in
//   ribbon->fireOnLoad();                 // each document's onLoad gets the IRibbonUI
//   std::cout << ribbon->render();        // the host's `ribbon` transcript
//   ribbon->press(u"btnAbout_55");        // onAction(control)
//   ribbon->toggle(u"btnHi_62", true);    // onAction(control, pressed)
//
// How callbacks receive arguments (Args passed to Dispatch::invoke; the result
// is the Variant the method returns):
//   onLoad                        {IRibbonUI}                      result ignored
//   getLabel getScreentip getSupertip getTitle getDescription getKeytip
//                                 {IRibbonControl}                 text (Variant::toText)
//   getEnabled getVisible getPressed getShowLabel getShowImage
//                                 {IRibbonControl}                 Boolean (Variant::toBool)
//   getImage                      {IRibbonControl}                 a picture object (kept, not drawn)
//   getSize                       {IRibbonControl}                 0 normal, 1 large
//   getContent                    {IRibbonControl}                 text: a <menu xmlns=customUI ns> document
//   onAction (button, menu entry) {IRibbonControl}
//   onAction (toggleButton, checkBox) {IRibbonControl, Boolean pressed}
//   loadImage                     {image name}                     a picture object
// A state callback that fails (throws) counts as having answered Empty: an empty
// text, False (so a failing getVisible hides its control); the failure is kept
// in callbackErrors(). A failure in onAction goes to the caller of press/toggle.
//
// Values are asked when first needed (render, lookup, press) and kept until
// Invalidate or InvalidateControl(id) drops them; a dynamic menu asks its
// content the first time it opens and again after it was invalidated (or at
// every opening with invalidateContentOnDrop="true").
//
// Lifetime: the host holds RibbonHost; while a callback runs, the host and the
// add-in object are kept alive by the call itself, so the add-in may disconnect
// from inside its own callback. detach() (at disconnection) cuts the add-in off:
// after it nothing reaches the add-in, render() is empty and press/toggle throw
// RibbonError. The IRibbonUI handed to the add-in refers to the host weakly.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace office {

constexpr char16_t kCustomUiNamespace[] = u"http://schemas.microsoft.com/office/2006/01/customui";

// A ribbon document that cannot be built (bad XML, wrong namespace, unknown
// element, a callback the add-in lacks), or a press/toggle that cannot be done
// (no such control, hidden, disabled, wrong kind, add-in gone). what() is UTF-8.
class RibbonError : public std::runtime_error {
public:
    explicit RibbonError(const std::u16string& message);
    const std::u16string& message() const noexcept { return message_; }

private:
    std::u16string message_;
};

// The control a callback is asked about.
class IRibbonControl : public com::Object {
public:
    IRibbonControl(std::u16string id, std::u16string tag, com::ObjectPtr context)
        : id_(std::move(id)), tag_(std::move(tag)), context_(std::move(context)) {}
    const std::u16string& Id() const { return id_; }
    const std::u16string& Tag() const { return tag_; }  // the XML's tag attribute, or ""
    com::ObjectPtr Context() const { return context_; }  // the host's window (the Application here)

private:
    std::u16string id_, tag_;
    com::ObjectPtr context_;
};

// The ribbon object an add-in gets in onLoad.
class IRibbonUI : public com::Object {
public:
    // Every control of the add-in's ribbon (all its documents) is asked again.
    virtual void Invalidate() = 0;
    // The controls with this id are asked again; an id not on the ribbon is accepted.
    virtual void InvalidateControl(const std::u16string& ControlID) = 0;
    virtual void InvalidateControlMso(const std::u16string& ControlID) = 0;
    virtual void ActivateTab(const std::u16string& ControlID) = 0;
};

// One control as the ribbon shows it, with its texts and states as last asked.
struct RibbonControlInfo {
    std::u16string id;
    std::u16string kind;   // tab, group, button, toggleButton, checkBox, menu, dynamicMenu,
                           // splitButton, separator (menuSeparator too), labelControl, box, buttonGroup
    std::u16string label;  // a separator's title
    std::u16string screentip, supertip, description, tag, imageMso, size;  // size "normal"/"large"
    bool enabled = true;
    bool visible = true;
    bool pressed = false;              // toggles and check boxes
    com::Variant image;                // getImage's answer (Empty if none)
    std::u16string onAction;           // the callback name, or ""
    int depth = 0;                     // 0 tab, 1 group, ...
    bool usable = true;                // it and every container visible and enabled
};

class RibbonHost : public std::enable_shared_from_this<RibbonHost> {
public:
    // addin: the object whose com::Dispatchable receives the callbacks (throws
    // RibbonError when it is none). context: IRibbonControl.Context.
    static std::shared_ptr<RibbonHost> create(const com::ObjectPtr& addin, com::ObjectPtr context = nullptr);
    ~RibbonHost();

    // Parses one customUI document and adds its tabs after those already loaded.
    // Throws RibbonError naming every callback the add-in lacks; nothing is added then.
    void load(const std::u16string& customUI);
    // Calls each loaded document's onLoad (once per document) with the IRibbonUI.
    void fireOnLoad();
    std::shared_ptr<IRibbonUI> ribbonUI();

    // Lines of the host's `ribbon` transcript: `ID KIND "LABEL"` indented two
    // spaces per level, then " hidden" or " disabled"; dynamic menus expanded
    // (hidden or disabled menus are not opened). UTF-8, each line ended by '\n'.
    std::string render();
    std::vector<RibbonControlInfo> controls();  // the same controls, as data

    // The first control with this id, in ribbon order (opening dynamic menus on
    // the way); every text and state asked. nullopt when there is none.
    std::optional<RibbonControlInfo> control(std::u16string_view id);

    // A user's click on a button or menu entry (a toggle flips). Throws RibbonError
    // when the control is missing, hidden, disabled or inside a hidden or disabled
    // container, or the add-in is gone; the callback's own failure propagates.
    void press(std::u16string_view id);
    // A toggle button (or check box) set to on/off: onAction(control, on).
    void toggle(std::u16string_view id, bool on);

    // The add-in is gone: nothing reaches it afterwards.
    void detach();
    bool attached() const;

    // Logs a test can read. invalidations(): "*" for Invalidate, the id for
    // InvalidateControl, in order. calls(): "callback(controlId)" for each
    // callback invoked, in order. callbackErrors(): "callback(controlId): message".
    const std::vector<std::u16string>& invalidations() const;
    const std::vector<std::u16string>& calls() const;
    const std::vector<std::u16string>& callbackErrors() const;
    void clearLogs();

    struct Impl;

private:
    friend class RibbonUIImpl;
    RibbonHost();
    std::unique_ptr<Impl> impl_;
};

// A text written as the host's transcript writes it: `"` `\` and line breaks,
// tabs, other control and invisible characters escaped (\" \\ \r \n \t \u{HEX});
// the rest as UTF-8. Without the surrounding quotes.
std::string transcriptText(std::u16string_view text);

}  // namespace office
