/*
 * Keeps a registry tree in memory and converts it to and from export text. Reading goes from bytes
 * through decode to lines, which Parser turns into child, addChild, setValue and removal calls on
 * the tree; writing walks the tree with writeKey and writeValue. Both directions must agree on
 * quoting, hex lists and line continuation, so a change to one needs its match in the other.
 * Children stay sorted by registryNameKey, which the lookups rely on, while values keep their
 * order of creation. Names are compared by that same key throughout.
 */
#include "platform/win/hive_format.h"

#include <algorithm>
#include <cstdlib>

#include "platform/com/case_rules.h"
#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win::hive {

namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
// Accepted when reading; exportText writes kHeader.
constexpr std::u16string_view kHeader4 = u"REGEDIT4";

// Marks the whole subtree, so a handle still held to any key in it can tell that the key is gone.
// Clearing parent also means that no key in the subtree points up at one that may be freed before
// it. The children lists stay as they are.
void markDeleted(Key& k) {
    k.deleted = true;
    k.parent = nullptr;
    for (auto& c : k.children) markDeleted(*c);
}

KeyPtr makeRoot(std::u16string name) {
    auto k = std::make_shared<Key>();
    k->name = std::move(name);
    return k;
}

// --- writing -----------------------------------------------------------------

std::u16string quoteText(std::u16string_view s) {
    // Puts a backslash before each backslash and quote, which readQuoted takes off again: C:\a is
    // written as "C:\\a". Line breaks are not escaped, which is why asPlainString turns them away.
    std::u16string out = u"\"";
    for (char16_t c : s) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// A string value that the quoted form carries exactly: one terminating NUL,
// no other NUL, no line break, no broken surrogate pair.
bool asPlainString(const Value& v, std::u16string& text) {
    // Returning false is no error: writeValue then falls back to hex, which keeps the bytes as
    // they are. An odd byte count, or a text without its closing NUL, goes that way.
    if (v.type != 1 || v.data.size() < 2 || v.data.size() % 2) return false;
    std::size_t n = v.data.size() / 2;
    std::u16string s(n, u'\0');
    // Units are stored low byte first: 41 00 gives 0x0041, "A".
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    if (s.back() != u'\0') return false;
    s.pop_back();
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'\0' || c == u'\r' || c == u'\n') return false;
        // A high surrogate must be followed at once by a low one, and the pair is then skipped
        // together. D83D DE00 passes; D83D alone, or DE00 first, sends the value to hex.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    text = std::move(s);
    return true;
}

// Picks the most readable form that loses nothing: quoted text, then dword, then hex bytes. An
// empty name is written as @, which valueLine reads back as the empty name.
void writeValue(std::u16string& out, const Value& v) {
    std::u16string line = v.name.empty() ? std::u16string(u"@") : quoteText(v.name);
    line += u'=';
    std::u16string text;
    if (asPlainString(v, text)) {
        out += line + quoteText(text) + u"\r\n";
        return;
    }
    static const char16_t* digits = u"0123456789abcdef";
    // Only exactly four bytes fit the dword form; type 4 with another length is written as hex(4):
    // with its bytes.
    if (v.type == 4 && v.data.size() == 4) {
        std::uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
        line += u"dword:";
        // Goes from the highest four bits to the lowest, which gives eight digits with leading
        // zeros: the bytes 1f 00 00 00 become 0000001f.
        for (int shift = 28; shift >= 0; shift -= 4) line += digits[(d >> shift) & 0xF];
        out += line + u"\r\n";
        return;
    }
    if (v.type == 3) {
        line += u"hex:";
    } else {
        line += u"hex(";
        std::u16string t;
        DWORD type = v.type;
        // The digits come out lowest first, so each is put in front: 0x1b gives "b", then "1b".
        // Testing at the end lets type 0 still yield one digit, hex(0):.
        do {
            t.insert(t.begin(), digits[type & 0xF]);
            type >>= 4;
        } while (type);
        line += t + u"):";
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::u16string b{digits[v.data[i] >> 4], digits[v.data[i] & 0xF]};
        if (i + 1 < v.data.size()) b += u',';
        // Breaks only after a comma, so the first byte stays on the line of its name however long
        // that is, and a continuation line holding just its indent is not broken again. The reader
        // drops the backslash, trims the next line and joins the two.
        if (line.size() + b.size() > 78 && line.back() == u',') {
            out += line + u"\\\r\n";
            line = u"  ";
        }
        line += b;
    }
    out += line + u"\r\n";
}

// A key's line is written when it holds values or when nothing below it is
// written: the paths of the keys below imply the others. Every written path
// therefore ends at a key that a file must name anyway, which keeps the text
// linear in the hive's size however deep the keys go. `path` is one buffer,
// grown and cut back on the way.
void writeKey(std::u16string& out, const Key& k, std::u16string& path, bool isRoot) {
    // Leaves out a volatile key together with everything below it.
    if (k.isVolatile) return;
    // Volatile children do not count, since they write no line that could imply this key. A key
    // without values whose children are all volatile therefore still gets a line of its own.
    bool impliedByChildren = std::any_of(k.children.begin(), k.children.end(),
                                         [](const KeyPtr& c) { return !c->isVolatile; });
    if (!k.values.empty() || (!isRoot && !impliedByChildren)) {
        out += u"[" + path + u"]\r\n";
        for (const auto& v : k.values) writeValue(out, v);
        out += u"\r\n";
    }
    for (const auto& c : k.children) {
        std::size_t mark = path.size();
        path += u'\\';
        path += c->name;
        writeKey(out, *c, path, false);
        // mark was taken before the backslash was added, so this restores the parent's path for
        // the next sibling.
        path.resize(mark);
    }
}

// --- reading -----------------------------------------------------------------

std::u16string decode(const std::string& bytes) {
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative in the comparisons
    // and shifts below.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The byte-order mark decides: FF FE is read low byte first, FE FF high byte first, anything
    // else as UTF-8 with its own mark dropped. A last odd byte in either UTF-16 form is ignored.
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
        std::u16string s;
        s.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) s += static_cast<char16_t>(b(i) | (b(i + 1) << 8));
        return s;
    }
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
        std::u16string s;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) s += static_cast<char16_t>((b(i) << 8) | b(i + 1));
        return s;
    }
    std::string_view v(bytes);
    if (v.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) v.remove_prefix(3);
    return com::fromUtf8(v);
}

std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.remove_suffix(1);
    return s;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads a quoted text at s[pos] (pos at the opening quote); pos ends after the closing one.
bool readQuoted(std::u16string_view s, std::size_t& pos, std::u16string& out) {
    // A backslash makes the next character literal whatever it is, so \n stands for the letter n
    // and not for a line break. Text that ends before a closing quote, or right after a backslash,
    // gives false.
    out.clear();
    ++pos;
    while (pos < s.size()) {
        char16_t c = s[pos++];
        if (c == u'"') return true;
        if (c == u'\\') {
            if (pos >= s.size()) return false;
            c = s[pos++];
        }
        out += c;
    }
    return false;
}

bool parseHexList(std::u16string_view s, std::vector<BYTE>& out) {
    out.clear();
    s = trim(s);
    // An empty list is valid and means a value with no bytes, as writeValue produces for empty
    // data.
    if (s.empty()) return true;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = s.find(u',', pos);
        std::u16string_view item = trim(s.substr(pos, end == std::u16string_view::npos ? s.npos : end - pos));
        // One or two digits per item keep the number within a byte: "1,ff" gives 1 and 255. A
        // comma at the end leaves an empty last item and fails.
        if (item.empty() || item.size() > 2) return false;
        int v = 0;
        for (char16_t c : item) {
            int d = hexDigit(c);
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<BYTE>(v));
        if (end == std::u16string_view::npos) return true;
        pos = end + 1;
    }
}

bool startsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && com::equalsNoCase(s.substr(0, prefix.size()), prefix);
}

std::vector<std::u16string> splitKeyPath(std::u16string_view p) {
    std::vector<std::u16string> parts;
    std::size_t pos = 0;
    while (pos <= p.size()) {
        std::size_t end = p.find(u'\\', pos);
        if (end == std::u16string_view::npos) end = p.size();
        if (end > pos) parts.emplace_back(p.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

std::vector<std::u16string_view> splitLines(std::u16string_view all) {
    std::vector<std::u16string_view> lines;
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t end = all.find(u'\n', pos);
        if (end == std::u16string_view::npos) end = all.size();
        // Empty lines are kept so that the index matches the line number in error messages. A
        // carriage return before the break stays in the view until trim takes it off.
        lines.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string decimal(std::size_t n) { return std::to_string(n); }

// Reads the export text record by record: the header, key lines, value lines
// (text, dword, hex). The first fault ends the read with its line number.
class Parser {
public:
    // text_ and lines_ are views, so the text passed in must outlive the parser. Keys and values
    // go straight into out, which is therefore partly filled after a failed run; parse clears it
    // then.
    Parser(std::u16string_view text, Tree& out) : text_(text), lines_(splitLines(text)), out_(out) {}

    bool run() {
        for (i_ = 0; i_ < lines_.size(); ++i_) {
            std::u16string_view line = trim(lines_[i_]);
            if (line.empty() || line.front() == u';') continue;
            // The first line that is neither blank nor a comment must be the header; after that
            // "[" marks a key line and the rest are value lines.
            bool ok = !sawHeader_ ? header(line) : line.front() == u'[' ? keyLine(line) : valueLine(line);
            if (!ok) return false;
        }
        // Reached without a header when no line had content to check, as in a file of comments
        // only. An empty file passes and gives an empty tree.
        if (!sawHeader_ && !trim(text_).empty()) {
            error_ = "not a registry file";
            return false;
        }
        return true;
    }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why) {
        // i_ counts from zero, hence the one added. After a continued hex value it stands at the
        // last line joined, so the number names that line. The false result lets callers write
        // return fail(...).
        error_ = "line " + decimal(i_ + 1) + ": " + why;
        return false;
    }

    bool header(std::u16string_view line) {
        if (line != kHeader && line != kHeader4)
            return fail("not a registry file (no \"Windows Registry Editor Version 5.00\" line)");
        sawHeader_ = true;
        return true;
    }

    // The root a key path starts with; HKEY_CLASSES_ROOT is the user's Software\Classes.
    bool root(std::vector<std::u16string>& parts, KeyPtr& k) {
        // The key form ignores case, so hkcu works as well as HKCU. On success parts holds just
        // the levels below the root.
        std::u16string name = com::registryNameKey(parts[0]);
        if (name == u"HKEY_CURRENT_USER" || name == u"HKCU") {
            k = out_.user;
            parts.erase(parts.begin());
        } else if (name == u"HKEY_LOCAL_MACHINE" || name == u"HKLM") {
            k = out_.machine;
            parts.erase(parts.begin());
        } else if (name == u"HKEY_CLASSES_ROOT" || name == u"HKCR") {
            k = out_.user;
            // The root's own part is overwritten and Software put before it: HKCR\.txt becomes
            // Software, Classes, .txt below user, three levels for the depth check.
            parts[0] = u"Classes";
            parts.insert(parts.begin(), u"Software");
        } else {
            return fail("unknown root key " + com::toUtf8(parts[0]));
        }
        return true;
    }

    bool keyLine(std::u16string_view line) {
        // This also turns away a lone "[", so the line has at least two characters when the
        // brackets are cut off.
        if (line.back() != u']') return fail("key line without a closing ]");
        std::u16string_view path = line.substr(1, line.size() - 2);
        bool remove = !path.empty() && path.front() == u'-';
        if (remove) path.remove_prefix(1);
        std::vector<std::u16string> parts = splitKeyPath(path);
        if (parts.empty()) return fail("empty key name");
        KeyPtr k;
        if (!root(parts, k)) return false;
        if (parts.size() > kMaxKeyDepth)
            return fail("key deeper than " + decimal(kMaxKeyDepth) + " levels (" + decimal(parts.size()) + ")");
        for (const auto& part : parts)
            if (part.size() > kMaxKeyNameLength)
                return fail("key name longer than " + decimal(kMaxKeyNameLength) + " characters");
        // Cleared before the walk and set again only for a key that is kept. A value line after a
        // removal line such as [-HKCU\A] therefore fails instead of landing in the key named
        // before it.
        current_ = nullptr;
        for (const auto& part : parts) {
            KeyPtr c = child(*k, part);
            if (!c && remove) return true;  // removing a key that is not there
            // Missing levels are created on the way down, which is what lets writeKey leave out
            // parents that hold no values.
            k = c ? c : addChild(k, part);
        }
        if (!remove) current_ = k;
        else if (k->parent) removeKey(k);
        return true;
    }

    bool valueLine(std::u16string_view line) {
        if (!current_) return fail("value outside a key");
        std::u16string name;
        std::size_t pos = 0;
        if (line.front() == u'@') {
            pos = 1;
        } else if (line.front() == u'"') {
            // A quoted empty name equals @: both address the default value.
            if (!readQuoted(line, pos, name)) return fail("value name without a closing quote");
            if (name.size() > kMaxValueNameLength)
                return fail("value name longer than " + decimal(kMaxValueNameLength) + " characters");
        } else {
            return fail("neither a key nor a value");
        }
        while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
        if (pos >= line.size() || line[pos] != u'=') return fail("value without =");
        std::u16string data(trim(line.substr(pos + 1)));
        if (data == u"-") {
            // The result is ignored, so removing a value that is not there is no fault.
            removeValue(*current_, name);
            return true;
        }
        if (!data.empty() && data.front() == u'"') return textValue(std::move(name), data);
        if (startsWithNoCase(data, u"dword:")) return dwordValue(std::move(name), data);
        if (startsWithNoCase(data, u"hex")) return hexValue(std::move(name), std::move(data));
        return fail("unknown value form");
    }

    bool textValue(std::u16string name, std::u16string_view data) {
        std::size_t q = 0;
        std::u16string s;
        if (!readQuoted(data, q, s)) return fail("text without a closing quote");
        if (!trim(data.substr(q)).empty()) return fail("characters after the text");
        std::vector<BYTE> bytes;
        bytes.reserve(2 * s.size() + 2);
        // Stores the text as asPlainString expects it, low byte first with a closing NUL: "Hi"
        // becomes 48 00 69 00 00 00.
        for (char16_t c : s) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        setValue(*current_, std::move(name), 1, std::move(bytes));
        return true;
    }

    bool dwordValue(std::u16string name, std::u16string_view data) {
        std::u16string_view d = trim(data.substr(6));
        // At most eight digits fit in 32 bits, so the loop below cannot overflow. Fewer are
        // allowed: 1f gives 31, stored as 1f 00 00 00.
        if (d.empty() || d.size() > 8) return fail("bad dword");
        std::uint32_t v = 0;
        for (char16_t c : d) {
            int h = hexDigit(c);
            if (h < 0) return fail("bad dword");
            v = v * 16 + static_cast<std::uint32_t>(h);
        }
        std::vector<BYTE> bytes{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                                static_cast<BYTE>(v >> 24)};
        setValue(*current_, std::move(name), 4, std::move(bytes));
        return true;
    }

    // "hex:" is binary, "hex(N):" a value of type N; lines ending in "\" continue.
    bool hexValue(std::u16string name, std::u16string data) {
        // Advances i_ itself, so run goes on after the last joined line. Each added line may end
        // in a backslash again, which keeps the loop going; a backslash on the last line of the
        // file is a fault.
        while (!data.empty() && data.back() == u'\\') {
            data.pop_back();
            if (i_ + 1 >= lines_.size()) return fail("continued line at the end of the file");
            data += trim(lines_[++i_]);
        }
        std::size_t colon = data.find(u':');
        if (colon == std::u16string::npos) return fail("bad hex value");
        std::u16string_view kind(std::u16string_view(data).substr(0, colon));
        DWORD type = 3;
        if (kind.size() > 3) {
            // "hex(" and ")" take five characters, so 6 to 13 allow one to eight digits, and the
            // type fits in 32 bits.
            if (kind.size() < 6 || kind[3] != u'(' || kind.back() != u')' || kind.size() > 13)
                return fail("bad hex type");
            type = 0;
            for (char16_t c : kind.substr(4, kind.size() - 5)) {
                int h = hexDigit(c);
                if (h < 0) return fail("bad hex type");
                type = type * 16 + static_cast<DWORD>(h);
            }
        }
        std::vector<BYTE> bytes;
        if (!parseHexList(std::u16string_view(data).substr(colon + 1), bytes)) return fail("bad hex bytes");
        setValue(*current_, std::move(name), type, std::move(bytes));
        return true;
    }

    std::u16string_view text_;
    std::vector<std::u16string_view> lines_;
    Tree& out_;
    std::size_t i_ = 0;
    bool sawHeader_ = false;
    KeyPtr current_;
    std::string error_;
};

}  // namespace

Tree::Tree() : user(makeRoot(u"HKEY_CURRENT_USER")), machine(makeRoot(u"HKEY_LOCAL_MACHINE")) {}

KeyPtr child(const Key& parent, std::u16string_view name) {
    std::u16string f = com::registryNameKey(name);
    // A binary search, right only while children stay sorted by the same key; a key's name must
    // not change in place while it is in the list.
    auto it = std::lower_bound(parent.children.begin(), parent.children.end(), f,
                               [](const KeyPtr& k, const std::u16string& n) {
                                   return com::registryNameKey(k->name) < n;
                               });
    if (it != parent.children.end() && com::registryNameKey((*it)->name) == f) return *it;
    return nullptr;
}

KeyPtr addChild(const KeyPtr& parent, std::u16string name) {
    // Does not look for an existing key of that name, so callers ask child first, as keyLine does.
    // The parent owns the child through its list, while the link back is a plain pointer, so the
    // two do not keep each other alive.
    auto k = std::make_shared<Key>();
    std::u16string f = com::registryNameKey(name);
    k->name = std::move(name);
    k->parent = parent.get();
    auto it = std::lower_bound(parent->children.begin(), parent->children.end(), f,
                               [](const KeyPtr& c, const std::u16string& n) {
                                   return com::registryNameKey(c->name) < n;
                               });
    parent->children.insert(it, k);
    return k;
}

std::size_t depth(const Key& k) {
    std::size_t n = 0;
    for (const Key* p = k.parent; p; p = p->parent) ++n;
    return n;
}

void removeKey(const KeyPtr& k) {
    // k must be the caller's own handle, not a reference to the element inside children: the erase
    // shifts those elements, and k is still used afterwards. A root has no list to leave and is
    // only marked, with all below it.
    if (Key* p = k->parent) {
        auto& cs = p->children;
        cs.erase(std::remove(cs.begin(), cs.end(), k), cs.end());
    }
    markDeleted(*k);
}

const Value* findValue(const Key& k, std::u16string_view name) {
    // The result points into k.values, so it holds only until a value is added or removed there.
    for (const auto& v : k.values)
        if (com::registryNameKey(v.name) == com::registryNameKey(name)) return &v;
    return nullptr;
}

void setValue(Key& k, std::u16string name, DWORD type, std::vector<BYTE> data) {
    // A match in any case is overwritten where it stands, so setting "PATH" after "Path" leaves
    // one value, still named "Path". A new name goes to the end.
    for (auto& v : k.values) {
        if (com::registryNameKey(v.name) == com::registryNameKey(name)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    k.values.push_back(Value{std::move(name), type, std::move(data)});
}

bool removeValue(Key& k, std::u16string_view name) {
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
        if (com::registryNameKey(it->name) == com::registryNameKey(name)) {
            k.values.erase(it);
            return true;
        }
    }
    return false;
}

std::u16string exportText(const Tree& tree) {
    std::u16string out(kHeader);
    out += u"\r\n\r\n";
    // The user tree comes first, then the machine tree. path is a copy of the root's name because
    // writeKey grows and cuts it. A root without values gets no line, so an empty tree exports as
    // the header and a blank line.
    for (const auto* root : {&tree.user, &tree.machine}) {
        std::u16string path = (*root)->name;
        writeKey(out, **root, path, true);
    }
    return out;
}

bool parse(const std::string& fileBytes, Tree& out, std::string& error) {
    out = Tree();
    // Kept in a local because the parser works on views into it.
    std::u16string text = decode(fileBytes);
    Parser p(text, out);
    if (p.run()) return true;
    error = p.error();
    out = Tree();  // nothing half-loaded
    return false;
}

bool writeFileAtomically(const std::filesystem::path& file, const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    // Writes each code unit low byte first without checking surrogates, so decode, led by the FF
    // FE mark, gets the same units back, even an unpaired one in a key name.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return sys::replaceFileAtomically(file, bytes);
}

}  // namespace win::hive
