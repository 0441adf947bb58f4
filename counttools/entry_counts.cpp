// Unique, duplicate and distinct entries of the selection: every cell's entry key is tallied
// once (one lookup each, no cell compared with another), with a percentage and STOP.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "addin/connect.h"
#include "dialogs/tool_run.h"
#include "addin/state.h"
#include "counttools/count_formulas.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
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

    std::shared_ptr<excel::Application> app = com::orNothing([&] { return xlAppOrRaise(); });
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

    GlobalVariableAndFunctions::ToolRun run;
    // The counted range stays selected afterwards.
    com::tryStep([&] {
        if (r) r->Select();
    });
    tallyEntries(run, cellCount);
    if (run.failedRead()) {
        // Figures of cells that could not be read would not be the selection's.
        setHeader(run.result(u"", 0, 0));
        return;
    }
    const std::u16string found = u"\r\nFound in Selected Cells";
    auto writeUnique = [&] { onDialog([&](frmMain& d) { d.lblUnique->setCaption(number(st.uniqueCount)); }); };
    auto writeDuplicate = [&] { onDialog([&](frmMain& d) { d.lblDuplicate->setCaption(number(st.duplicateCount)); }); };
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

namespace {

// The cells walked: the selection as far as the sheet uses it, so a selection of whole
// columns never walks their empty rows. A failing read goes to the caller.
std::vector<excel::RangePtr> areasToTally() {
    std::vector<excel::RangePtr> areas;
    auto cells = usedSelection(*xlAppOrRaise());
    if (!cells) return areas;
    auto a = com::must(cells->Areas());
    const int64_t n = a->Count();
    for (int64_t i = 1; i <= n; ++i) areas.push_back(com::must(a->Item(i)));
    return areas;
}

}  // namespace

void tallyEntries(GlobalVariableAndFunctions::ToolRun& run, long cellCount) {
    auto& st = tv::state();
    st.uniqueCount = 0;
    st.duplicateCount = 0;
    st.distinctCount = 0;
    run.startStoppable(&frmMain::cmdStop);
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

    // The divisor is a 32-bit sum: beyond it no percentage is shown.
    auto progress = [&](const char16_t* word) {
        const long long divisor = static_cast<long long>(cellCount) + keys;
        if (divisor > 2147483647LL) return;
        run.progressOn(&frmMain::lblCT4to5Header, word);
        run.progress(step, divisor);
    };

    std::shared_ptr<excel::WorksheetFunction> wf;
    std::vector<com::Variant> blocks;
    try {
        wf = com::must(xlAppOrRaise()->WorksheetFunction());
        for (const auto& area : areasToTally()) blocks.push_back(area->Value());
    } catch (const com::Error& e) {
        run.readFailed(e);
        return;
    }

    // A key the host cannot trim is a cell that cannot be read.
    auto tally = [&](const com::Variant& value) {
        std::u16string key;
        try {
            key = wf->Trim(com::Variant(entryText(value)));
        } catch (const com::Error& e) {
            run.readFailed(e);
            return false;
        }
        auto [it, added] = index.emplace(key, counts.size());
        if (added) {
            counts.push_back(1);
            ++keys;
        } else {
            ++counts[it->second];
        }
        ++step;
        run.yield();
        progress(u"Analyzing...");
        return !run.stopped();
    };

    bool going = true;
    for (const auto& values : blocks) {
        if (values.isArray()) {
            for (const auto& v : values.asArray().data)
                if (!(going = tally(v))) break;
        } else {
            going = tally(values);
        }
        if (!going) break;
    }
    if (run.failedRead()) return;

    for (long j = 0; j < keys; ++j) {
        const long c = counts[static_cast<std::size_t>(j)];
        if (c > 1) st.duplicateCount += c;
        if (c == 1) ++st.distinctCount;
        ++step;
        run.yield();
        progress(u"Counting...");
        if (run.stopped()) break;
    }
    st.uniqueCount = keys;
}

}  // namespace CountTool_Module
