/*
 * Turns customUI XML into a tree of nodes and answers questions about it by calling, on the add-in
 * object, the callbacks the XML names. load() parses and checks a document before its tabs join
 * the list; controls(), control(), press() and toggle() then search or walk those tabs. States
 * come through ask(), which stores answers in the node until an invalidation clears them, and
 * calls into the add-in go through invoke(). A callback may detach, invalidate or load again while
 * a walk is running, so the walks hold copied lists of shared nodes and look at `target` again as
 * they go.
 */
#include "platform/office/ribbon.h"

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <set>

#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/host_call.h"

namespace office {

using com::Variant;

// The base class gets the UTF-8 form for what(); the UTF-16 original is kept beside it for
// message().
RibbonError::RibbonError(const std::u16string& message)
    : std::runtime_error(com::toUtf8(message)), message_(message) {}

namespace {

// Attributes that name a callback of the add-in.
const std::set<std::u16string> kCallbackAttrs = {
    u"onAction",     u"onLoad",       u"loadImage",      u"getLabel",     u"getScreentip", u"getSupertip",
    u"getEnabled",   u"getVisible",   u"getPressed",     u"getImage",     u"getContent",   u"getTitle",
    u"getDescription", u"getKeytip",  u"getSize",        u"getShowLabel", u"getShowImage", u"getTag",
};

// Which children each element may have. "content" is a dynamic menu's document.
const std::map<std::u16string, std::set<std::u16string>> kChildren = {
    {u"customUI", {u"ribbon"}},
    {u"ribbon", {u"tabs"}},
    {u"tabs", {u"tab"}},
    {u"tab", {u"group"}},
    {u"group",
     {u"button", u"toggleButton", u"checkBox", u"menu", u"dynamicMenu", u"splitButton", u"separator",
      u"labelControl", u"box", u"buttonGroup"}},
    {u"box",
     {u"button", u"toggleButton", u"checkBox", u"menu", u"dynamicMenu", u"splitButton", u"labelControl",
      u"box", u"buttonGroup"}},
    {u"buttonGroup", {u"button", u"toggleButton", u"menu", u"dynamicMenu", u"splitButton"}},
    {u"menu", {u"button", u"toggleButton", u"checkBox", u"menu", u"dynamicMenu", u"splitButton", u"menuSeparator"}},
    {u"splitButton", {u"button", u"toggleButton", u"menu"}},
    {u"button", {}},
    {u"toggleButton", {}},
    {u"checkBox", {}},
    {u"dynamicMenu", {}},
    {u"separator", {}},
    {u"menuSeparator", {}},
    {u"labelControl", {}},
};

// How deep controls may nest below their tab (the tab is level 0), dynamic
// menus' content included. The host's own limits are lower still; without one,
// a deep document or a dynamic menu whose content holds itself would recurse
// without end.
constexpr int kMaxLevel = 16;

// Decides two things: the kinds whose onAction takes the extra Boolean, and those for which a
// pressed state is reported.
bool isToggle(const std::u16string& kind) { return kind == u"toggleButton" || kind == u"checkBox"; }
bool isSeparator(const std::u16string& kind) { return kind == u"separator" || kind == u"menuSeparator"; }

// Exact and case-sensitive: "1" and "true" are true, "0" and "false" are false. Other text, such
// as "True" or "yes", gives the fallback, so visible="True" behaves as if the attribute were
// absent.
bool parseXmlBool(const std::u16string& s, bool fallback) {
    if (s == u"1" || s == u"true") return true;
    if (s == u"0" || s == u"false") return false;
    return fallback;
}

// Only for output and messages. Node::kind keeps "menuSeparator", because the nesting table tells
// the two separators apart.
std::u16string shownKind(const std::u16string& kind) { return kind == u"menuSeparator" ? u"separator" : kind; }

}  // namespace

// One element of the ribbon. Nodes are shared so that a walk or a press can go on using one after
// a callback has caused its menu's content to be replaced.
struct Node {
    std::u16string kind;
    std::u16string id;
    int level = 0;  // 0 for a tab, 1 for its groups, ...
    std::map<std::u16string, std::u16string> attrs;
    std::vector<std::shared_ptr<Node>> children;
    // Answers of the callbacks, by callback attribute ("getLabel"), until invalidated.
    std::map<std::u16string, Variant> cache;
    std::optional<bool> userPressed;  // a toggle without getPressed keeps the user's state
    // Dynamic menus: their content, asked when first opened.
    bool contentLoaded = false;
    // Kept apart from `children`, which stays empty for a dynamic menu. The list is replaced as a
    // whole when the content is asked again, so the new nodes start without cached answers or user
    // states.
    std::vector<std::shared_ptr<Node>> content;

    // Null means the attribute is absent, which differs from present but empty. The pointer leads
    // into `attrs`, which is filled while the node is built and not changed later, so it stays
    // valid as long as the node lives.
    const std::u16string* attr(const std::u16string& name) const {
        auto it = attrs.find(name);
        return it == attrs.end() ? nullptr : &it->second;
    }
};
using NodePtr = std::shared_ptr<Node>;

// What load() keeps of one customUI document. `loadFired` is held per document, so one loaded
// later still gets its own onLoad when fireOnLoad() runs again.
struct Document {
    std::u16string onLoad;
    bool loadFired = false;
    std::vector<NodePtr> tabs;
};

// The object handed to the add-in in onLoad. The add-in may keep it longer than the host lives:
// the weak reference then fails to lock and the calls do nothing. It also avoids a cycle, since
// the host owns this object through Impl::ui.
class RibbonUIImpl : public IRibbonUI {
public:
    explicit RibbonUIImpl(std::weak_ptr<RibbonHost> host) : host_(std::move(host)) {}
    void Invalidate() override;
    void InvalidateControl(const std::u16string& ControlID) override;
    void InvalidateControlMso(const std::u16string& ControlID) override {}
    void ActivateTab(const std::u16string& ControlID) override {}

private:
    std::weak_ptr<RibbonHost> host_;
};

struct RibbonHost::Impl {
    // Plain back pointer, valid because the host owns this Impl. invoke() needs it to take a
    // shared reference to the host.
    RibbonHost* self = nullptr;
    com::ObjectPtr target;                 // the add-in object; null once detached
    std::weak_ptr<com::Object> context;    // weak: the Application owns the add-in host
    std::vector<Document> docs;
    std::shared_ptr<RibbonUIImpl> ui;
    std::vector<std::u16string> invalidations, calls, errors;
    // ask() compares this before and after a callback to notice an invalidation made during the
    // call.
    unsigned long generation = 0;  // counts invalidations

    // Null when detached or when the target is not dispatchable. The pointer belongs to the
    // target, so it must not be kept across a call that may detach; invoke() takes its own
    // reference to the target instead.
    const com::Dispatch* dispatch() const {
        auto* d = dynamic_cast<com::Dispatchable*>(target.get());
        return d ? &d->dispatch() : nullptr;
    }

    // ---- parsing ----------------------------------------------------------------

    struct Parsed {
        std::u16string onLoad, loadImage;
        std::vector<NodePtr> top;  // tabs, or a dynamic menu's entries
    };

    // Strips the root's prefix and rejects names that do not match it. With prefix "x", "x:tab"
    // becomes "tab" while "tab" throws; with no prefix, "tab" passes and "x:tab" throws. The rest
    // of the parser can then compare bare names.
    static std::u16string localName(const pugi::xml_node& n, const std::string& prefix) {
        std::string name = n.name();
        if (!prefix.empty()) {
            if (name.rfind(prefix + ":", 0) != 0)
                throw RibbonError(u"element <" + com::fromUtf8(name) + u"> is outside the customUI namespace");
            name = name.substr(prefix.size() + 1);
        } else if (name.find(':') != std::string::npos) {
            throw RibbonError(u"element <" + com::fromUtf8(name) + u"> is outside the customUI namespace");
        }
        return com::fromUtf8(name);
    }

    // Builds the node for `x` and, recursively, its children. The first bad child throws, so a
    // caller gets a complete tree or none. `kind` is passed in because the caller has already
    // stripped the prefix and checked the name.
    static NodePtr build(const pugi::xml_node& x, const std::u16string& kind, const std::string& prefix, int level) {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->level = level;
        for (auto a : x.attributes()) {
            std::string an = a.name();
            // Namespace declarations are not attributes of the control.
            if (an.rfind("xmlns", 0) == 0) continue;
            node->attrs[com::fromUtf8(an)] = com::fromUtf8(a.value());
        }
        // The first of the three that is present becomes the id, so `id` wins over `idQ`, and
        // `idQ` over `idMso`. With none of them the id stays empty.
        for (const char16_t* key : {u"id", u"idQ", u"idMso"}) {
            if (auto* v = node->attr(key)) {
                node->id = *v;
                break;
            }
        }
        // at() throws std::out_of_range for a kind without an entry. Each kind allowed as a child
        // therefore needs its own entry in the table, even an empty one.
        const auto& allowed = kChildren.at(kind);
        for (auto c : x.children()) {
            if (c.type() != pugi::node_element) continue;
            auto ck = localName(c, prefix);
            if (!allowed.count(ck))
                throw RibbonError(u"<" + ck + u"> is not allowed inside <" + kind + u">" +
                                  (node->id.empty() ? u"" : u" \"" + node->id + u"\""));
            // A node at level 15 may have children at level 16; a node at level 16 may have none.
            // The test comes before the recursion, so the depth of the stack is bounded as well.
            if (level + 1 > kMaxLevel)
                throw RibbonError(u"<" + ck + u"> inside <" + kind + u">" +
                                  (node->id.empty() ? u"" : u" \"" + node->id + u"\"") + u" nests deeper than " +
                                  com::fromUtf8(std::to_string(kMaxLevel)) + u" levels below its tab");
            node->children.push_back(build(c, ck, prefix, level + 1));
        }
        return node;
    }

    // Parses a customUI document (rootKind "customUI") or a dynamic menu's
    // content (rootKind "menu", `level` the dynamic menu's own).
    static Parsed parse(const std::u16string& text, const std::u16string& rootKind, int level = 0) {
        // Works on a copy, from which trailing NULs, spaces, tabs and line breaks are cut before
        // the search for an embedded NUL.
        std::u16string body = text;
        while (!body.empty() && (body.back() == u'\0' || body.back() == u' ' || body.back() == u'\r' ||
                                 body.back() == u'\n' || body.back() == u'\t'))
            body.pop_back();
        // Trailing NULs are accepted; one inside the document would end the parse early.
        if (auto nul = body.find(u'\0'); nul != std::u16string::npos)
            throw RibbonError(u"the " + rootKind + u" XML cannot be read: a NUL character at offset " +
                              com::fromUtf8(std::to_string(nul)));
        // The buffer is always UTF-8 here, and the encoding is passed explicitly so that pugixml
        // does not guess it. Offsets in its errors therefore count UTF-8 bytes, while the NUL
        // offset above counts UTF-16 units.
        std::string utf8 = com::toUtf8(body);
        pugi::xml_document doc;
        auto res = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!res)
            throw RibbonError(u"the " + rootKind + u" XML cannot be read: " + com::fromUtf8(res.description()) +
                              u" at offset " + com::fromUtf8(std::to_string(res.offset)));
        auto root = doc.document_element();
        std::string rootName = root.name();
        // The root's own prefix decides which declaration holds its namespace: <x:customUI> is
        // looked up under "xmlns:x", <customUI> under "xmlns". If the declaration is missing, the
        // value is empty and the namespace check below rejects the document.
        std::string prefix;
        if (auto colon = rootName.find(':'); colon != std::string::npos) prefix = rootName.substr(0, colon);
        std::string nsAttr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        std::u16string ns = com::fromUtf8(root.attribute(nsAttr.c_str()).value());
        if (localName(root, prefix) != rootKind)
            throw RibbonError(u"the document's root is <" + com::fromUtf8(rootName) + u">, not <" + rootKind + u">");
        if (ns != kCustomUiNamespace)
            throw RibbonError(u"the <" + rootKind + u"> element is not in the customUI namespace " +
                              std::u16string(kCustomUiNamespace) + u" (it has \"" + ns + u"\")");
        Parsed out;
        if (rootKind == u"customUI") {
            // Starting at -3 puts customUI at -3, ribbon at -2, tabs at -1 and each tab at 0, so
            // levels count from the tab.
            auto top = build(root, u"customUI", prefix, -3);  // customUI, ribbon, tabs, then the tabs at 0
            if (auto* v = top->attr(u"onLoad")) out.onLoad = *v;
            if (auto* v = top->attr(u"loadImage")) out.loadImage = *v;
            for (auto& ribbon : top->children)
                for (auto& tabs : ribbon->children)
                    for (auto& tab : tabs->children) out.top.push_back(tab);
        } else {
            // The root <menu> stands in for the dynamic menu itself and takes its level. For a
            // dynamic menu at level 2 the entries land at level 3, as static children would, and
            // the depth limit goes on counting across nested contents.
            auto top = build(root, u"menu", prefix, level);
            out.top = top->children;
        }
        return out;
    }

    // Every callback named in these nodes that the add-in lacks.
    void missing(const std::vector<NodePtr>& nodes, std::vector<std::u16string>& out) const {
        // With no dispatch each callback counts as missing. The search covers static children
        // only; a dynamic menu's entries are checked when entries() loads them.
        const auto* d = dispatch();
        for (const auto& n : nodes) {
            for (const auto& [name, value] : n->attrs) {
                if (!kCallbackAttrs.count(name)) continue;
                if (!d || !d->has(value))
                    out.push_back(u"\"" + value + u"\" (" + name + u" of " + n->kind +
                                  (n->id.empty() ? u"" : u" \"" + n->id + u"\"") + u")");
            }
            missing(n->children, out);
        }
    }

    // Throws one error that lists `extra` first and then what missing() finds, so all the absent
    // names show up at once. Returns quietly when both are empty.
    void checkCallbacks(const std::vector<NodePtr>& nodes, const std::vector<std::u16string>& extra,
                        const std::u16string& what) const {
        std::vector<std::u16string> list = extra;
        missing(nodes, list);
        if (list.empty()) return;
        std::u16string msg = what + u" names callbacks the add-in does not have: ";
        for (size_t i = 0; i < list.size(); ++i) msg += (i ? u", " : u"") + list[i];
        throw RibbonError(msg);
    }

    // ---- callbacks ----------------------------------------------------------------

    std::shared_ptr<IRibbonControl> controlObject(const Node& n) const {
        // A new object for each call. Context is null once the object behind the weak reference is
        // gone.
        const auto* tag = n.attr(u"tag");
        return std::make_shared<IRibbonControl>(n.id, tag ? *tag : u"", context.lock());
    }

    // Calls a callback by name. Keeps the host and the add-in object alive for
    // the duration: the add-in may disconnect itself inside the call.
    Variant invoke(const std::u16string& name, com::Args& args, const std::u16string& controlId) {
        // Order matters: locals are destroyed in reverse, so `call` ends first, while the host and
        // the add-in object are still held here. `target` itself may already be null by then, so
        // callers that go on using it must test it again.
        auto keepHost = self->shared_from_this();
        auto keepTarget = target;
        if (!keepTarget) throw RibbonError(u"the add-in is not connected");
        auto* d = dynamic_cast<com::Dispatchable*>(keepTarget.get());
        if (!d) throw RibbonError(u"the add-in object has no callbacks");
        // Logged before the call, so a callback that throws still appears in calls().
        calls.push_back(name + u"(" + controlId + u")");
        HostCall call;
        return d->dispatch().invoke(name, args);
    }

    // A state callback: failures count as Empty and are logged.
    Variant ask(Node& n, const std::u16string& cbAttr) {
        // A cached answer is returned without a call. A failure is cached too, as Empty: a
        // getLabel that throws is logged once and not called again until its control is
        // invalidated. If getLabel calls Invalidate itself, `generation` goes from, say, 4 to 5;
        // the answer is returned this time but not stored, and the next request calls again.
        auto it = n.cache.find(cbAttr);
        if (it != n.cache.end()) return it->second;
        const auto* name = n.attr(cbAttr);
        if (!name) return {};
        Variant result;
        auto gen = generation;
        if (target) {
            com::Args args{Variant(controlObject(n))};
            try {
                result = invoke(*name, args, n.id);
            } catch (const com::Error& e) {
                errors.push_back(*name + u"(" + n.id + u"): " + com::fromUtf8(std::to_string(e.number())) + u" " +
                                 e.description());
            } catch (const std::exception& e) {
                errors.push_back(*name + u"(" + n.id + u"): " + com::fromUtf8(e.what()));
            }
        }
        // An answer given while the ribbon was invalidated is not kept: it may be stale.
        if (target && gen == generation) n.cache[cbAttr] = result;
        return result;
    }

    // The callback attribute wins over the static one whenever it is present, even if the call
    // fails. With label="A" and a failing getLabel the result is "", not "A". An answer that
    // cannot be converted to text also gives "".
    std::u16string text(Node& n, const std::u16string& staticAttr, const std::u16string& cbAttr) {
        if (n.attr(cbAttr)) {
            auto r = ask(n, cbAttr);
            try {
                return r.isEmpty() ? std::u16string() : r.toText();
            } catch (const com::Error&) {
                return {};
            }
        }
        if (const auto* v = n.attr(staticAttr)) return *v;
        return {};
    }

    // Same precedence as text(). The fallback applies only when there is no callback: with neither
    // attribute, or with a static value that parseXmlBool does not know. An answer that cannot be
    // converted counts as false.
    bool flag(Node& n, const std::u16string& staticAttr, const std::u16string& cbAttr, bool fallback) {
        if (n.attr(cbAttr)) {
            auto r = ask(n, cbAttr);
            try {
                return r.toBool();
            } catch (const com::Error&) {
                return false;
            }
        }
        if (const auto* v = n.attr(staticAttr)) return parseXmlBool(*v, fallback);
        return fallback;
    }

    bool visible(Node& n) { return flag(n, u"visible", u"getVisible", true); }
    bool enabled(Node& n) { return flag(n, u"enabled", u"getEnabled", true); }
    // With getPressed the add-in owns the state, through the cache that doToggle() also writes.
    // Without it the last user state counts, false until the first toggle. The empty static name
    // is never looked up, because the callback attribute is known to be present.
    bool pressed(Node& n) {
        if (n.attr(u"getPressed")) return flag(n, u"", u"getPressed", false);
        return n.userPressed.value_or(false);
    }
    std::u16string label(Node& n) {
        return isSeparator(n.kind) ? text(n, u"title", u"getTitle") : text(n, u"label", u"getLabel");
    }

    // A dynamic menu's entries, asking for its content when it opens.
    std::vector<NodePtr> entries(Node& n) {
        if (n.kind != u"dynamicMenu") return n.children;
        bool onDrop = n.attr(u"invalidateContentOnDrop") && parseXmlBool(*n.attr(u"invalidateContentOnDrop"), false);
        if (!n.contentLoaded || onDrop) {
            // Tested before the add-in is asked. A menu whose content holds the same menu again
            // goes one level deeper with each opening, and this ends it: a dynamic menu at level
            // 16 would need entries at 17, so it throws.
            if (n.level + 1 > kMaxLevel)
                throw RibbonError(u"the content of dynamic menu \"" + n.id + u"\" would nest deeper than " +
                                  com::fromUtf8(std::to_string(kMaxLevel)) + u" levels below its tab");
            const auto* name = n.attr(u"getContent");
            std::vector<NodePtr> items;
            if (name && target) {
                com::Args args{Variant(controlObject(n))};
                Variant r;
                try {
                    r = invoke(*name, args, n.id);
                } catch (const com::Error& e) {
                    errors.push_back(*name + u"(" + n.id + u"): " + com::fromUtf8(std::to_string(e.number())) +
                                     u" " + e.description());
                }
                // The add-in may have disconnected inside getContent. Nothing is stored then, and
                // the callback check below, which needs the target, is not reached.
                if (!target) return {};
                std::u16string xml;
                try {
                    xml = r.isEmpty() ? std::u16string() : r.toText();
                } catch (const com::Error&) {
                }
                if (!xml.empty()) {
                    // Content that does not parse or names absent callbacks throws out of here
                    // before `contentLoaded` is set, so the next opening asks again. A com::Error
                    // from the callback is only logged: the menu counts as loaded and empty until
                    // it is invalidated.
                    auto parsed = parse(xml, u"menu", n.level);
                    checkCallbacks(parsed.top, {}, u"the content of dynamic menu \"" + n.id + u"\"");
                    items = std::move(parsed.top);
                }
            }
            n.content = std::move(items);
            n.contentLoaded = true;
        }
        return n.content;
    }

    // The kinds that hold other controls. customUI, ribbon and tabs are absent because parse()
    // drops them and returns the tabs.
    bool opens(Node& n) {
        return n.kind == u"tab" || n.kind == u"group" || n.kind == u"box" || n.kind == u"buttonGroup" ||
               n.kind == u"menu" || n.kind == u"dynamicMenu" || n.kind == u"splitButton";
    }

    // Gathers one control's data and may call several callbacks on the way. `full` adds the three
    // longer texts, which control() wants and walk() leaves out, so a render does not ask for
    // them.
    RibbonControlInfo info(Node& n, int depth, bool full) {
        RibbonControlInfo i;
        i.id = n.id;
        i.kind = shownKind(n.kind);
        i.depth = depth;
        i.visible = visible(n);
        i.enabled = enabled(n);
        i.label = label(n);
        if (n.attr(u"getImage")) i.image = ask(n, u"getImage");
        if (isToggle(n.kind)) i.pressed = pressed(n);
        if (const auto* v = n.attr(u"onAction")) i.onAction = *v;
        if (const auto* v = n.attr(u"tag")) i.tag = *v;
        if (const auto* v = n.attr(u"imageMso")) i.imageMso = *v;
        if (n.attr(u"getSize")) {
            auto r = ask(n, u"getSize");
            bool large = false;
            try {
                // Accepts the string "large" or the number 1. An Empty or failed answer does not
                // stop the rest: a conversion error leaves `large` false and the size "normal".
                large = r.isString() ? r.asString() == u"large" : r.toNumber() == 1;
            } catch (const com::Error&) {
            }
            i.size = large ? u"large" : u"normal";
        } else if (const auto* v = n.attr(u"size")) {
            i.size = *v;
        }
        if (full) {
            i.screentip = text(n, u"screentip", u"getScreentip");
            i.supertip = text(n, u"supertip", u"getSupertip");
            i.description = text(n, u"description", u"getDescription");
        }
        return i;
    }

    // Lists nodes depth first, each before its contents. A hidden or disabled container is listed
    // itself but not entered, so its contents do not appear and its dynamic menus are not asked.
    void walk(const std::vector<NodePtr>& nodes, int depth, bool usable, std::vector<RibbonControlInfo>& out) {
        for (const auto& keep : nodes) {
            // Tested for each node, since a callback of the one before may have detached the
            // add-in; the walk then ends with what it has collected.
            if (!target) return;
            Node& n = *keep;
            auto i = info(n, depth, false);
            i.usable = usable && i.visible && i.enabled;
            out.push_back(i);
            if (opens(n) && i.visible && i.enabled) walk(entries(n), depth + 1, i.usable, out);
        }
    }

    // Copies the shared pointers, so a callback that loads another document and makes `docs` grow
    // does not disturb a walk in progress.
    std::vector<NodePtr> allTabs() const {
        std::vector<NodePtr> tabs;
        for (const auto& d : docs) tabs.insert(tabs.end(), d.tabs.begin(), d.tabs.end());
        return tabs;
    }

    // Finds the first node with this id; `path` receives its containers.
    bool find(const std::vector<NodePtr>& nodes, std::u16string_view id, std::vector<NodePtr>& path) {
        for (const auto& n : nodes) {
            if (!target) return false;
            path.push_back(n);
            if (n->id == id) return true;
            if (opens(*n)) {
                // A closed (hidden or disabled) dynamic menu is not opened to look inside.
                bool open = n->kind != u"dynamicMenu" || (visible(*n) && enabled(*n));
                if (open && find(entries(*n), id, path)) return true;
            }
            path.pop_back();
        }
        return false;
    }

    // Finds the control and checks the whole path from the tab inwards, so the outermost obstacle
    // is the one reported. In a hidden group, a disabled button is reported as being inside the
    // hidden group.
    NodePtr usableControl(std::u16string_view id) {
        if (!target) throw RibbonError(u"the add-in is not connected");
        std::vector<NodePtr> path;
        if (!find(allTabs(), id, path))
            throw RibbonError(u"there is no control \"" + std::u16string(id) + u"\" on the ribbon");
        for (const auto& n : path) {
            if (!visible(*n))
                throw RibbonError(n->id == id ? u"control \"" + n->id + u"\" is hidden"
                                              : u"control \"" + std::u16string(id) + u"\" is inside hidden " +
                                                    shownKind(n->kind) + u" \"" + n->id + u"\"");
            if (!enabled(*n))
                throw RibbonError(n->id == id ? u"control \"" + n->id + u"\" is disabled"
                                              : u"control \"" + std::u16string(id) + u"\" is inside disabled " +
                                                    shownKind(n->kind) + u" \"" + n->id + u"\"");
        }
        return path.back();
    }

    // A failure in the callback is not caught here and reaches the caller of press() or toggle(),
    // unlike failures in ask().
    void action(const NodePtr& keep, com::Args args) {
        const auto* name = keep->attr(u"onAction");
        if (!name) return;  // a control without an action does nothing when clicked
        std::u16string cb = *name;
        invoke(cb, args, keep->id);
    }

    // Stores the new state before the callback runs, so an add-in that has the ribbon read during
    // onAction sees it. Writing it into the getPressed cache saves a question; if onAction
    // invalidates the control, that entry is dropped and getPressed is asked afresh.
    void doToggle(const NodePtr& keep, bool on) {
        if (keep->attr(u"getPressed"))
            keep->cache[u"getPressed"] = Variant(on);
        else
            keep->userPressed = on;
        action(keep, com::Args{Variant(controlObject(*keep)), Variant(on)});
    }

    // ---- invalidation ---------------------------------------------------------------

    static void clear(const std::vector<NodePtr>& nodes, const std::u16string* id) {
        for (const auto& n : nodes) {
            if (!id || n->id == *id) {
                n->cache.clear();
                if (n->kind == u"dynamicMenu") n->contentLoaded = false;
            }
            // Both lists are searched, so entries inside dynamic menus that are already loaded can
            // be invalidated by id.
            clear(n->children, id);
            clear(n->content, id);
        }
    }
    void invalidate(const std::u16string* id) {
        invalidations.push_back(id ? *id : u"*");
        ++generation;
        for (auto& d : docs) clear(d.tabs, id);
    }
};

void RibbonUIImpl::Invalidate() {
    if (auto h = host_.lock()) h->impl_->invalidate(nullptr);
}
void RibbonUIImpl::InvalidateControl(const std::u16string& ControlID) {
    if (auto h = host_.lock()) h->impl_->invalidate(&ControlID);
}

// The constructor is private and create() hands out shared pointers, which shared_from_this() in
// invoke() and the public methods relies on.
RibbonHost::RibbonHost() : impl_(std::make_unique<Impl>()) { impl_->self = this; }
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
RibbonHost::~RibbonHost() = default;

std::shared_ptr<RibbonHost> RibbonHost::create(const com::ObjectPtr& addin, com::ObjectPtr context) {
    if (!dynamic_cast<com::Dispatchable*>(addin.get()))
        throw RibbonError(u"the add-in object cannot receive ribbon callbacks");
    std::shared_ptr<RibbonHost> h(new RibbonHost());
    h->impl_->target = addin;
    h->impl_->context = context;
    // Needs the shared pointer to exist already, as the ribbon object refers to the host weakly.
    h->impl_->ui = std::make_shared<RibbonUIImpl>(h);
    return h;
}

void RibbonHost::load(const std::u16string& customUI) {
    if (!impl_->target) throw RibbonError(u"the add-in is not connected");
    auto parsed = Impl::parse(customUI, u"customUI");
    std::vector<std::u16string> top;
    // These two attributes sit on the root, which parse() does not return as a node, so
    // checkCallbacks() would not find them. They are tested here and passed in as the `extra`
    // list.
    for (auto* cb : {&parsed.onLoad, &parsed.loadImage}) {
        const auto* d = impl_->dispatch();
        if (!cb->empty() && (!d || !d->has(*cb)))
            top.push_back(u"\"" + *cb + u"\" (" + (cb == &parsed.onLoad ? u"onLoad" : u"loadImage") + u" of customUI)");
    }
    impl_->checkCallbacks(parsed.top, top, u"the customUI document");
    Document d;
    d.onLoad = parsed.onLoad;
    d.tabs = std::move(parsed.top);
    // The only change to the host, made after the parse and the checks have passed, so an
    // exception from either leaves the loaded tabs as they were.
    impl_->docs.push_back(std::move(d));
}

void RibbonHost::fireOnLoad() {
    auto keep = shared_from_this();
    // Indexes and reads the size again each time, because an onLoad may load another document and
    // move the vector's elements. That document is then fired in this same loop. The name is
    // copied out for the same reason, and the flag is set before the call so that a nested
    // fireOnLoad() does not repeat it.
    for (size_t i = 0; i < impl_->docs.size(); ++i) {
        if (impl_->docs[i].loadFired || impl_->docs[i].onLoad.empty()) continue;
        impl_->docs[i].loadFired = true;
        std::u16string cb = impl_->docs[i].onLoad;
        if (!impl_->target) return;
        com::Args args{Variant(std::static_pointer_cast<com::Object>(impl_->ui))};
        impl_->invoke(cb, args, u"");
    }
}

std::shared_ptr<IRibbonUI> RibbonHost::ribbonUI() { return impl_->ui; }

std::vector<RibbonControlInfo> RibbonHost::controls() {
    // Holds the host for the whole walk, not just for each call: a callback may drop the last
    // outside reference, and the code after it still uses impl_.
    auto keep = shared_from_this();
    std::vector<RibbonControlInfo> out;
    if (!impl_->target) return out;
    impl_->walk(impl_->allTabs(), 0, true, out);
    return out;
}

std::string RibbonHost::render() {
    std::string out;
    for (const auto& c : controls()) {
        // Two spaces per level: a tab has none, a button directly in a group has depth 2 and gets
        // four. A control that is both hidden and disabled is marked only as hidden.
        out += std::string(static_cast<size_t>(c.depth) * 2, ' ');
        out += com::toUtf8(c.id) + " " + com::toUtf8(c.kind) + " \"" + transcriptText(c.label) + "\"";
        if (!c.visible)
            out += " hidden";
        else if (!c.enabled)
            out += " disabled";
        out += "\n";
    }
    return out;
}

std::optional<RibbonControlInfo> RibbonHost::control(std::u16string_view id) {
    auto keep = shared_from_this();
    if (!impl_->target) return std::nullopt;
    std::vector<NodePtr> path;
    if (!impl_->find(impl_->allTabs(), id, path)) return std::nullopt;
    // Covers the containers only, as the loop stops before the last element; the control's own
    // state comes from info(). The depth is the path length minus one, so a tab alone gives 0.
    bool usable = true;
    for (size_t k = 0; k + 1 < path.size(); ++k)
        usable = usable && impl_->visible(*path[k]) && impl_->enabled(*path[k]);
    auto node = path.back();
    auto i = impl_->info(*node, static_cast<int>(path.size()) - 1, true);
    i.usable = usable && i.visible && i.enabled;
    return i;
}

void RibbonHost::press(std::u16string_view id) {
    auto keep = shared_from_this();
    auto n = impl_->usableControl(id);
    // A click flips the state: pressed() gives the current one and its opposite is stored and
    // passed to onAction.
    if (isToggle(n->kind)) {
        impl_->doToggle(n, !impl_->pressed(*n));
        return;
    }
    // Clicking the split button itself acts on its first child that is not a menu. With a button A
    // and a menu inside, A's onAction runs with A as the control. If it holds only a menu, nothing
    // happens.
    if (n->kind == u"splitButton") {
        for (const auto& c : n->children) {
            if (c->kind == u"menu") continue;
            if (isToggle(c->kind))
                impl_->doToggle(c, !impl_->pressed(*c));
            else
                impl_->action(c, com::Args{Variant(impl_->controlObject(*c))});
            return;
        }
        return;
    }
    if (n->kind != u"button")
        throw RibbonError(u"control \"" + n->id + u"\" is a " + shownKind(n->kind) + u", not a button");
    impl_->action(n, com::Args{Variant(impl_->controlObject(*n))});
}

// Sets the state without comparing it to the current one, so onAction is called even when the
// control is already in that state.
void RibbonHost::toggle(std::u16string_view id, bool on) {
    auto keep = shared_from_this();
    auto n = impl_->usableControl(id);
    if (!isToggle(n->kind))
        throw RibbonError(u"control \"" + n->id + u"\" is a " + shownKind(n->kind) + u", not a toggle button");
    impl_->doToggle(n, on);
}

// Drops only the host's reference to the add-in. A callback in progress still holds its own in
// invoke(), and the documents and logs stay, so the logs can be read afterwards.
void RibbonHost::detach() { impl_->target.reset(); }
bool RibbonHost::attached() const { return impl_->target != nullptr; }

const std::vector<std::u16string>& RibbonHost::invalidations() const { return impl_->invalidations; }
const std::vector<std::u16string>& RibbonHost::calls() const { return impl_->calls; }
const std::vector<std::u16string>& RibbonHost::callbackErrors() const { return impl_->errors; }
void RibbonHost::clearLogs() {
    impl_->invalidations.clear();
    impl_->calls.clear();
    impl_->errors.clear();
}

std::string transcriptText(std::u16string_view text) { return com::transcriptText(text); }

}  // namespace office
