#pragma once
// The in-memory workbook engine behind excel.h, and what the host program and
// tests use to set it up and look inside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/excel/excel.h"

namespace excel {

// One write of an Application property, in the order made (for the suspend/resume checks).
struct PropertyWrite {
    std::string name;  // "ScreenUpdating", "DisplayAlerts", "EnableEvents", "EnableCancelKey",
                       // "Calculation", "CutCopyMode", "StatusBar", "AutoCorrect.ReplaceText"
    Variant value;
};

// What a typed entry did.
struct EntryResult {
    bool accepted = true;
    std::u16string errorTitle;    // the rule's, when refused
    std::u16string errorMessage;  // the rule's, when refused
};

struct ShapeSpec {
    std::u16string name;
    long type = msoAutoShape;
    std::u16string text;               // text frame / text effect text; empty with hasText false = no text
    bool hasText = false;
    std::vector<std::u16string> items;  // SmartArt items (or texts of group members, each a text box)
};

class Engine {
public:
    static std::shared_ptr<Engine> create(std::u16string version = u"16.0");
    virtual ~Engine() = default;

    virtual std::shared_ptr<Application> application() = 0;
    virtual void setVersion(std::u16string v) = 0;
    virtual void setCOMAddIns(std::shared_ptr<office::COMAddIns> a) = 0;
    virtual void setCommandBars(std::shared_ptr<office::CommandBars> b) = 0;

    // Application property writes in order.
    virtual const std::vector<PropertyWrite>& propertyWrites() = 0;
    virtual void clearPropertyWrites() = 0;

    // Workbooks. A new workbook has one empty worksheet "Sheet1" and becomes active.
    virtual WorkbookPtr newWorkbook(const std::u16string& name = u"") = 0;
    // Workbook files (the JSON format of the host). Errors name the file and the place and
    // throw std::runtime_error; nothing is half-loaded.
    virtual WorkbookPtr openWorkbookFile(const std::string& path) = 0;
    virtual WorkbookPtr loadWorkbookJson(const std::string& json, const std::string& sourceName) = 0;
    virtual std::string saveWorkbookJson(const WorkbookPtr& wb) = 0;
    virtual void saveWorkbookFile(const WorkbookPtr& wb, const std::string& path) = 0;

    // Sheets for tests and files.
    virtual WorksheetPtr addWorksheet(const WorkbookPtr& wb, const std::u16string& name) = 0;
    virtual SheetPtr addChartSheet(const WorkbookPtr& wb, const std::u16string& name) = 0;
    virtual void setProtected(const SheetPtr& sheet, bool on) = 0;
    virtual std::shared_ptr<Shape> addShape(const WorksheetPtr& ws, const ShapeSpec& spec) = 0;
    virtual void addComment(const RangePtr& cell, const std::u16string& text) = 0;
    virtual void selectShape(const std::shared_ptr<Shape>& shape) = 0;  // Selection becomes the shape

    // The user typing into a cell: "=..." is a formula, a number or TRUE/FALSE/error literal is
    // parsed as typed input, anything else is text; the cell's validation rule decides.
    virtual EntryResult typeEntry(const RangePtr& cell, const std::u16string& typed) = 0;

    // Fault injection: `member` ("Range.Delete", "Worksheet.Copy", "Application.ScreenUpdating"...)
    // of `target` (nullptr: any object) fails on its k-th call from now (1 = the next call),
    // only then or, with persistent, on every call from then on. Member "*" is any member:
    // the k-th object-model call of any kind fails; persistent, every later call of the member
    // that failed fails too (of any object when target is nullptr).
    virtual void injectFault(const com::Object* target, const std::string& member, int k, long errNumber,
                             bool persistent = false) = 0;
    // Removes every fault and sets the count below back to 0.
    virtual void clearFaults() = 0;
    // How many injected faults have fired since the last clearFaults.
    virtual int64_t faultsFired() const = 0;

    // The user's answer when the engine would ask (Sheet.Delete of a sheet with content while
    // DisplayAlerts is True): true deletes. Without a handler the answer is yes.
    virtual void setAlertHandler(std::function<bool(const std::u16string& prompt)> handler) = 0;
    // Add-in workbooks installed through AddIns (open, but not among Workbooks).
    virtual std::vector<WorkbookPtr> addinWorkbooks() = 0;
    // How many times a formula cell has been evaluated so far (each calculation of a stale cell).
    virtual uint64_t formulaEvaluations() = 0;
};

}  // namespace excel
