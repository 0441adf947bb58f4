#pragma once
// Command bars: the legacy menu bar and its controls, with Click events.
//
// Usage (the add-in's legacy menu):
//
//   auto bar = app->CommandBars()->Item(1);                 // or Item(u"Worksheet Menu Bar")
//   auto top = std::dynamic_pointer_cast<office::CommandBarPopup>(
//       bar->Controls()->Add(office::msoControlPopup, {}, {}, {}, false));
//   top->Caption(u"Tally&vane");
//   auto btn = std::dynamic_pointer_cast<office::CommandBarButton>(
//       top->Controls()->Add(office::msoControlButton));
//   btn->Tag(u"TLVN30_ABOUT");
//   btn->Advise(sink);     // sink: std::shared_ptr<office::CommandBarButtonEvents>
//   bar->Controls()->Item(u"Tally&vane")->Delete();      // 5 when there is none
//
// Host side: commandBars->click(u"TLVN30_ABOUT") for the `menu TAG` action.
//
// Sinks are held weakly: a sink the add-in has released is never called.
// The members the add-in calls are virtual: on Windows they reach the application's own
// command bars through IDispatch.
// Delete unbinds the control's sinks (and those of everything inside it). A
// control used after Delete raises an automation error. Controls live as long
// as the CommandBars object (the host's lifetime), temporary or not.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace office {

enum MsoControlType : long {
    msoControlButton = 1,
    msoControlPopup = 10,
};

enum MsoButtonStyle : long {
    msoButtonAutomatic = 0,
    msoButtonIcon = 1,
    msoButtonCaption = 2,
    msoButtonIconAndCaption = 3,
};

// The error a control raises once deleted (the host's generic automation error).
constexpr long errControlDeleted = -2147467259;

struct CommandBarsImpl;
class CommandBar;
class CommandBarControl;
class CommandBarButton;
class CommandBarPopup;
class CommandBarControls;
using CommandBarControlPtr = std::shared_ptr<CommandBarControl>;

// The button events interface: a sink bound to a button receives its Click.
class CommandBarButtonEvents {
public:
    virtual ~CommandBarButtonEvents() = default;
    virtual void Click(const std::shared_ptr<CommandBarButton>& Ctrl, bool& CancelDefault) = 0;
};

class CommandBarControls : public com::Object {
public:
    virtual long Count() const;
    // By 1-based index, or by caption (compared without regard to case and to
    // the accelerator "&"). Missing: error 5 (a bad index: 9).
    virtual CommandBarControlPtr Item(const com::Variant& index) const;
    CommandBarControlPtr operator()(const com::Variant& index) const { return Item(index); }
    // Type 1 (button, the default) or 10 (pop-up); others raise 5. Before: the
    // 1-based position to insert at (missing: at the end). Id and Parameter are
    // kept. Temporary defaults to False.
    virtual CommandBarControlPtr Add(const com::Variant& Type = {}, const com::Variant& Id = {},
                             const com::Variant& Parameter = {}, const com::Variant& Before = {},
                             const com::Variant& Temporary = {});
    virtual const std::vector<CommandBarControlPtr>& items() const { return items_; }

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControl;
    friend class CommandBars;
    std::weak_ptr<com::Object> owner_;  // the bar or the pop-up holding them
    std::vector<CommandBarControlPtr> items_;
};

class CommandBarControl : public com::Object {
public:
    virtual long Type() const { return type_; }
    virtual long Id() const { return id_; }
    virtual std::u16string Caption() const;
    virtual void Caption(const std::u16string& v);
    virtual std::u16string Tag() const;
    virtual void Tag(const std::u16string& v);
    virtual std::u16string Parameter() const;
    virtual void Parameter(const std::u16string& v);
    virtual std::u16string TooltipText() const;
    virtual void TooltipText(const std::u16string& v);
    virtual std::u16string OnAction() const;  // a macro name; kept, never run
    virtual void OnAction(const std::u16string& v);
    virtual bool Visible() const;
    virtual void Visible(bool v);
    virtual bool Enabled() const;
    virtual void Enabled(bool v);
    virtual bool BeginGroup() const;
    virtual void BeginGroup(bool v);
    bool Temporary() const;
    virtual long Index() const;                  // position in its parent's Controls
    virtual com::ObjectPtr Parent() const;       // the CommandBar or CommandBarPopup holding it
    // Removes it from its parent; its sinks (and its children's) are unbound.
    virtual void Delete(const com::Variant& Temporary = {});
    bool deleted() const { return deleted_; }

protected:
    void check() const;  // raises errControlDeleted once deleted

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControls;
    friend class CommandBars;
    long type_ = msoControlButton;
    long id_ = 1;
    bool temporary_ = false;
    bool deleted_ = false;
    std::u16string caption_, tag_, parameter_, tooltip_, onAction_;
    bool visible_ = true, enabled_ = true, beginGroup_ = false;
    std::weak_ptr<CommandBarControls> parent_;
};

class CommandBarButton : public CommandBarControl {
public:
    virtual long FaceId() const;
    virtual void FaceId(long v);
    virtual long Style() const;
    virtual void Style(long v);
    // Binds a sink (as "WithEvents" does); returns a cookie for Unadvise. Binding
    // the same sink twice binds it once.
    virtual long Advise(const std::shared_ptr<CommandBarButtonEvents>& sink);
    virtual void Unadvise(long cookie);
    long sinkCount() const;  // sinks bound and still alive
    // Raises Click on every live sink in binding order, passing CancelDefault on
    // by reference; returns its final value. Raises errControlDeleted once deleted.
    virtual bool Execute();

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControls;
    friend class CommandBars;
    long faceId_ = 0;
    long style_ = msoButtonAutomatic;
    struct Binding {
        long cookie;
        std::weak_ptr<CommandBarButtonEvents> sink;
    };
    std::vector<Binding> sinks_;
    long nextCookie_ = 1;
};

class CommandBarPopup : public CommandBarControl {
public:
    virtual std::shared_ptr<CommandBarControls> Controls() const;

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControls;
    friend class CommandBars;
    std::shared_ptr<CommandBarControls> controls_;
};

class CommandBar : public com::Object {
public:
    virtual std::u16string Name() const { return name_; }
    virtual long Index() const { return index_; }
    virtual bool Visible() const { return visible_; }
    virtual void Visible(bool v) { visible_ = v; }
    virtual bool Enabled() const { return enabled_; }
    virtual void Enabled(bool v) { enabled_ = v; }
    virtual std::shared_ptr<CommandBarControls> Controls() const { return controls_; }
    // The first control inside the bar (depth first) matching every criterion given.
    virtual CommandBarControlPtr FindControl(const com::Variant& Type = {}, const com::Variant& Id = {},
                                     const com::Variant& Tag = {}, const com::Variant& Visible = {},
                                     const com::Variant& Recursive = {}) const;

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControls;
    friend class CommandBars;
    std::u16string name_;
    long index_ = 0;
    bool visible_ = true, enabled_ = true;
    std::shared_ptr<CommandBarControls> controls_;
};

class CommandBars : public com::Object {
public:
    // A new set: 1 "Worksheet Menu Bar" (with the host's built-in menus &File ...
    // &Help), 2 "Chart Menu Bar", 3 "Standard", 4 "Formatting", 5 "Cell".
    static std::shared_ptr<CommandBars> create();

    virtual long Count() const;
    // By 1-based index or by name (without regard to case); missing: error 5 (index: 9).
    virtual std::shared_ptr<CommandBar> Item(const com::Variant& index) const;
    std::shared_ptr<CommandBar> operator()(const com::Variant& index) const { return Item(index); }
    // The first control of any bar matching every criterion given (Nothing when none).
    virtual CommandBarControlPtr FindControl(const com::Variant& Type = {}, const com::Variant& Id = {},
                                     const com::Variant& Tag = {}, const com::Variant& Visible = {}) const;
    virtual std::shared_ptr<CommandBar> ActiveMenuBar() const { return bars_.at(0); }

    // Host side: the user's click on a visible, enabled button (and containers):
    // by its tag (exact), else by a caption path "Tally&vane/&Count Tools/1. Count ActiveSheet"
    // from the worksheet menu bar (captions compared as Controls.Item does).
    // Returns CancelDefault. Throws com::Error 5 when there is no such button and
    // 1004 when it cannot be clicked (hidden or disabled).
    bool click(std::u16string_view tagOrCaptionPath);
    // Host side: the worksheet menu bar as text, one line per control, indented
    // two spaces per level: `KIND "CAPTION" [tag=TAG]` (for tests and the host).
    std::string describe() const;

private:
    friend struct CommandBarsImpl;
    friend class CommandBarControls;
    std::vector<std::shared_ptr<CommandBar>> bars_;
};

}  // namespace office
