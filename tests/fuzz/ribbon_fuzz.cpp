// customUI documents and dynamic menus' content with the ribbon host's rendering.
// The input is a customUI document, then (after a NUL byte) the content every
// getContent callback answers. The callbacks are those the seeds name; a press of
// each usable control invalidates what it names, so that content is asked again.
#include <cstdint>
#include <string>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/ribbon.h"
#include "platform/office/test_addin.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using com::Variant;

std::u16string idOf(com::Args& a) {
    auto c = a.empty() ? nullptr : a[0].as<office::IRibbonControl>();
    return c ? c->Id() : std::u16string();
}

std::shared_ptr<officetest::TestAddIn> makeAddIn(const std::u16string& content,
                                                      std::shared_ptr<office::IRibbonUI>& ui) {
    auto a = std::make_shared<officetest::TestAddIn>();
    auto& t = a->table;
    t.add(u"OnLoad", [&ui](com::Args& args) {
        ui = args.at(0).as<office::IRibbonUI>();
        return Variant();
    });
    t.add(u"Label", [](com::Args& args) { return Variant(u"L" + idOf(args)); });
    t.add(u"Visible", [](com::Args& args) { return Variant(idOf(args).size() % 5 != 1); });
    t.add(u"Enabled", [](com::Args& args) { return Variant(idOf(args).size() % 7 != 2); });
    t.add(u"Pressed", [](com::Args& args) { return Variant(idOf(args).size() % 2 == 0); });
    t.add(u"Fails", [](com::Args&) -> Variant { com::raiseError(1004, u"no"); });
    t.add(u"Content", [content](com::Args&) { return Variant(content); });
    t.add(u"Action", [&ui](com::Args& args) {
        if (ui) ui->InvalidateControl(idOf(args));
        return Variant();
    });
    t.add(u"Refresh", [&ui](com::Args&) {
        if (ui) ui->Invalidate();
        return Variant();
    });
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all = tvfuzz::bytes(data, size);
    const auto cut = all.find('\0');
    const std::u16string customUI = com::fromUtf8(all.substr(0, cut));
    const std::u16string content = cut == std::string_view::npos ? u"" : com::fromUtf8(all.substr(cut + 1));

    std::shared_ptr<office::IRibbonUI> ui;
    auto addin = makeAddIn(content, ui);
    auto ribbon = office::RibbonHost::create(addin);
    try {
        ribbon->load(customUI);
    } catch (const office::RibbonError&) {
        tvfuzz::check(ribbon->render().empty(), "a refused document left controls behind");
        return 0;
    }
    try {
        ribbon->fireOnLoad();
        const auto shown = ribbon->controls();
        for (const auto& c : shown) {
            if (!c.usable || c.id.empty()) continue;
            try {
                if (c.kind == u"toggleButton" || c.kind == u"checkBox") ribbon->toggle(c.id, !c.pressed);
                else ribbon->press(c.id);
            } catch (const office::RibbonError&) {
            } catch (const com::Error&) {
                // an onAction that fails reaches the presser, as the host lets it
            }
        }
        ribbon->render();
    } catch (const office::RibbonError&) {
        // content that cannot be built is refused when its menu opens
    }
    ribbon->detach();
    return 0;
}
