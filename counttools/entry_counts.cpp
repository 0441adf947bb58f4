// Unique, duplicate and distinct entries of the selection: every cell's entry key is tallied
// once (one lookup each, no cell compared with another), with a percentage and STOP.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "addin/connect.h"
#include "addin/excel_suspend.h"
#include "addin/state.h"
#include "counttools/count_formulas.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/formula.h"
#include "platform/forms/forms.h"

namespace CountTool_Module {

namespace {

template <class F>
void onDialog(F&& f) {
    com::tryStep([&] {
        if (auto d = frmMain::ifLoaded()) f(*d);
    });
}

void setHeader(const std::u16string& text) {
    onDialog([&](frmMain& d) { d.lblCT4to5Header->setCaption(text); });
}

std::u16string number(double v) { return com::formatGeneral(v); }

// The selection as far as the active sheet uses it; Nothing when they do not meet.
excel::RangePtr usedSelection(excel::Application& app) {
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(app.ActiveSheet());
    auto selection = std::dynamic_pointer_cast<excel::Range>(app.Selection());
    if (!ws || !selection) return nullptr;
    return app.Intersect(selection, ws->UsedRange());
}

// An error value has no text of its own in the value-to-text conversion: it is tallied under
// the text the sheet shows for it ("#N/A"), so every cell walked has a key and the three
// counts stay consistent with the cells tallied.
std::u16string entryText(const com::Variant& v) {
    if (v.isError()) return com::errorText(v.asError());
    return valueText(v);
}

}  // namespace

void countEntries(bool uniqueMode) {
    forms::DoEvents();
    auto& st = tv::state();
    struct OptionsBack {
        ~OptionsBack() {
            try {
                onDialog([](frmMain& d) { d.frmOptions->setEnabled(true); });
                onDialog([](frmMain& d) { d.cmdExit->setEnabled(true); });
            } catch (...) {
            }
        }
    } back;
    onDialog([](frmMain& d) { d.frmOptions->setEnabled(false); });
    onDialog([](frmMain& d) { d.cmdExit->setEnabled(false); });

    std::shared_ptr<excel::Application> app;
    com::tryStep([&] { app = xlAppOrRaise(); });
    excel::RangePtr r;
    com::tryStep([&] {
        if (app) r = usedSelection(*app);
    });
    long cellCount = 0;
    com::tryStep([&] {
        if (!r) com::raiseError(com::errObjectVariable);
        cellCount = com::roundToLong(static_cast<double>(r->Count()));
    });
    onDialog([&](frmMain& d) { d.lblSelectedCells->setCaption(number(cellCount)); });

    {
        GlobalVariableAndFunctions::SuspendGuard quiet;
        // The counted range stays selected afterwards.
        com::tryStep([&] {
            if (r) r->Select();
        });
        tallyEntries(cellCount);
        const std::u16string found = u"\r\nFound in Selected Cells";
        auto writeUnique = [&] { onDialog([&](frmMain& d) { d.lblUnique->setCaption(number(st.uniqueCount)); }); };
        auto writeDuplicate = [&] {
            onDialog([&](frmMain& d) { d.lblDuplicate->setCaption(number(st.duplicateCount)); });
        };
        // The figure the header names comes first.
        if (uniqueMode) {
            setHeader(number(st.uniqueCount) + u" Unique Entries" + found);
            writeUnique();
            writeDuplicate();
        } else {
            setHeader(number(st.duplicateCount) + u" Duplicate Entries" + found);
            writeDuplicate();
            writeUnique();
        }
        onDialog([&](frmMain& d) { d.lblDistinct->setCaption(number(st.distinctCount)); });
    }
}

void tallyEntries(long cellCount) {
    auto& st = tv::state();
    st.uniqueCount = 0;
    st.duplicateCount = 0;
    st.distinctCount = 0;
    st.stopRequested = false;
    onDialog([](frmMain& d) { d.cmdStop->setVisible(true); });
    struct StopHidden {
        ~StopHidden() {
            try {
                onDialog([](frmMain& d) { d.cmdStop->setVisible(false); });
            } catch (...) {
            }
        }
    } hideStop;

    long step = 1;
    long keys = 0;
    std::unordered_map<std::u16string, std::size_t> index;
    std::vector<long> counts;  // in the order the keys were first seen

    auto progress = [&](const char16_t* word) {
        com::tryStep([&] {
            const long long divisor = static_cast<long long>(cellCount) + keys;
            if (divisor == 0) com::raiseError(com::errDivByZero);
            if (divisor > 2147483647LL) com::raiseError(com::errOverflow);
            const long pct = com::roundToLong(static_cast<double>(step) * 100.0 / static_cast<double>(divisor));
            setHeader(word + number(pct) + u" %");
        });
    };

    std::shared_ptr<excel::Application> app;
    com::tryStep([&] { app = xlAppOrRaise(); });
    std::shared_ptr<excel::WorksheetFunction> wf;
    com::tryStep([&] {
        if (app) wf = app->WorksheetFunction();
    });
    // The walk covers the selection as far as the sheet uses it, so a selection of whole
    // columns never walks their empty rows.
    excel::RangePtr cells;
    com::tryStep([&] {
        if (app) cells = usedSelection(*app);
    });
    std::vector<excel::RangePtr> areas;
    com::tryStep([&] {
        if (!cells) return;
        auto a = cells->Areas();
        const int64_t n = a->Count();
        for (int64_t i = 1; i <= n; ++i) areas.push_back(a->Item(i));
    });

    auto tally = [&](const com::Variant& value) {
        std::u16string key;
        com::tryStep([&] {
            key = entryText(value);
            key = wf ? wf->Trim(com::Variant(key)) : excel::formula::trim(key);
        });
        auto [it, added] = index.emplace(key, counts.size());
        if (added) {
            counts.push_back(1);
            ++keys;
        } else {
            ++counts[it->second];
        }
        ++step;
        forms::DoEvents();
        progress(u"Analyzing...");
        return !st.stopRequested;
    };

    bool going = true;
    for (const auto& area : areas) {
        com::Variant values;
        if (!com::tryStep([&] { values = area->Value(); })) continue;
        if (values.isArray()) {
            for (const auto& v : values.asArray().data) {
                if (!(going = tally(v))) break;
            }
        } else {
            going = tally(values);
        }
        if (!going) break;
    }

    for (long j = 0; j < keys; ++j) {
        const long c = counts[static_cast<std::size_t>(j)];
        if (c > 1) st.duplicateCount += c;
        if (c == 1) ++st.distinctCount;
        ++step;
        forms::DoEvents();
        progress(u"Counting...");
        if (st.stopRequested) break;
    }
    st.uniqueCount = keys;
}

}  // namespace CountTool_Module
