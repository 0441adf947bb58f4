/*
 * Keeps the one installed set of tools and hooks and finds rows in it by a linear scan, so the
 * first match in table order wins. Until installAddinParts has run the set is empty and every
 * lookup gives nullptr.
 */
#include "addin/tool_table.h"

namespace tv {

namespace {

AddinParts& installed() {
    static AddinParts parts;
    return parts;
}

// The null check must come first, because the field is a member pointer that is dereferenced last.
// An empty key never counts: it would equal any family field that has been cleared.
bool keySet(const Tool& t) { return t.key.field && !t.key.key.empty() && state().*t.key.field == t.key.key; }

template <class Accept>
const Tool* firstTool(Accept accept) {
    for (const Tool& t : installed().tools)
        if (accept(t)) return &t;
    return nullptr;
}

}  // namespace

// Copies the spans, not the rows, so lookups return pointers into the installer's own table.
void installAddinParts(const AddinParts& parts) { installed() = parts; }

const AddinParts& addinParts() { return installed(); }

void showMessage(const std::u16string& message, bool modal, const std::u16string& heading) {
    if (auto alert = installed().windows.alert) alert(message, modal, heading);
}

const Tool* toolByRibbonId(std::u16string_view id) {
    return firstTool([&](const Tool& t) { return t.ribbonId == id; });
}

const Tool* toolByMenuTag(std::u16string_view tag) {
    return firstTool([&](const Tool& t) { return t.menuTag == tag; });
}

const Tool* toolOfEntry(void (*call)(const std::u16string& action), std::u16string_view action) {
    return firstTool([&](const Tool& t) { return t.entry.call == call && t.action == action; });
}

const Tool* toolForYes() {
    return firstTool([](const Tool& t) { return t.worker.run && keySet(t); });
}

const Tool* toolOnPage(ToolPage page) {
    return firstTool([&](const Tool& t) { return t.page == page && keySet(t); });
}

}  // namespace tv
