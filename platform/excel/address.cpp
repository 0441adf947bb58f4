/*
 * Turns cell rectangles into A1 text and A1 text back into rectangles, keeping no state between
 * calls. Writing builds on form, which picks the cell, block, whole-column or whole-row shape.
 * Reading runs inwards: parse takes off a sheet prefix and cuts the rest at commas, parseArea
 * splits a piece at its colon, and parsePart reads one side. A failure at any depth comes back as
 * nullopt, so one bad area rejects the whole text.
 */
#include "platform/excel/address.h"

#include <algorithm>

namespace excel::address {

using store::kCols;
using store::kRows;

// Letters have no zero digit, so 1 is taken off before both the remainder and the division. For
// 52: 51 % 26 = 25 gives Z, 51 / 26 = 1 gives A, hence "AZ". Zero or a negative number gives "".
std::u16string columnName(int64_t col) {
    std::u16string s;
    while (col > 0) {
        int64_t m = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char16_t>(u'A' + m));
        col = (col - 1) / 26;
    }
    return s;
}

static std::u16string num(int64_t n) {
    std::u16string s;
    for (char ch : std::to_string(n)) s.push_back(static_cast<char16_t>(ch));
    return s;
}

std::u16string cellName(int64_t row, int64_t col) { return columnName(col) + num(row); }

static std::u16string form(const Rect& r, bool dollar) {
    std::u16string d = dollar ? u"$" : u"";
    bool allRows = r.r1 == 1 && r.r2 == kRows;
    bool allCols = r.c1 == 1 && r.c2 == kCols;
    // The whole sheet fits both shapes and is written as rows, "$1:$1048576". A single full column
    // still names both ends.
    if (allRows && !allCols) return d + columnName(r.c1) + u":" + d + columnName(r.c2);
    if (allCols) return d + num(r.r1) + u":" + d + num(r.r2);
    std::u16string a = d + columnName(r.c1) + d + num(r.r1);
    if (r.r1 == r.r2 && r.c1 == r.c2) return a;
    return a + u":" + d + columnName(r.c2) + d + num(r.r2);
}

std::u16string absolute(const Rect& r) { return form(r, true); }
std::u16string relative(const Rect& r) { return form(r, false); }

// An empty list gives "", which parse does not accept back.
std::u16string absolute(const std::vector<Rect>& areas) {
    std::u16string s;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (i) s += u",";
        s += absolute(areas[i]);
    }
    return s;
}

namespace {

struct Part {
    bool hasCol = false, hasRow = false;
    int64_t col = 0, row = 0;
};

// One of "$A$1", "A", "$3", "a1".
std::optional<Part> parsePart(std::u16string_view s) {
    Part p;
    size_t i = 0;
    // This "$" may belong to the column or, when no letters follow, to the row.
    if (i < s.size() && s[i] == u'$') ++i;
    size_t start = i;
    int64_t col = 0;
    while (i < s.size()) {
        char16_t ch = s[i];
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
        if (ch < u'A' || ch > u'Z') break;
        col = col * 26 + (ch - u'A' + 1);
        // Checked at each letter, so a long word stops here before col can overflow. "XFD" is
        // 16384 and passes; "XFE" is 16385 and fails.
        if (col > kCols) return std::nullopt;
        ++i;
    }
    if (i > start) {
        p.hasCol = true;
        p.col = col;
    } else if (start > 0 && i == start) {
        // "$" then digits: a row part like "$3"
    }
    if (i < s.size() && s[i] == u'$') {
        // A "$" at this point is the row's, so letters must come first: "$$3" is refused.
        if (!p.hasCol) return std::nullopt;
        ++i;
    }
    size_t rs = i;
    int64_t row = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        row = row * 10 + (s[i] - u'0');
        if (row > kRows) return std::nullopt;
        ++i;
    }
    if (i != s.size()) return std::nullopt;
    if (i > rs) {
        if (row < 1) return std::nullopt;
        p.hasRow = true;
        p.row = row;
    }
    if (!p.hasCol && !p.hasRow) return std::nullopt;
    return p;
}

std::optional<Rect> parseArea(std::u16string_view s) {
    auto colon = s.find(u':');
    if (colon == std::u16string_view::npos) {
        auto p = parsePart(s);
        // Without a colon only a full cell counts; "B" or "3" alone is no reference, though
        // parsePart accepts both.
        if (!p || !p->hasCol || !p->hasRow) return std::nullopt;
        return Rect{p->row, p->col, p->row, p->col};
    }
    auto a = parsePart(s.substr(0, colon));
    auto b = parsePart(s.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    Rect r;
    // Both ends must have the same shape, so "A1:B" fails. Whole columns and rows are stretched to
    // the sheet's limits, which form recognises when writing.
    if (a->hasCol && a->hasRow && b->hasCol && b->hasRow) {
        r = {a->row, a->col, b->row, b->col};
    } else if (a->hasCol && !a->hasRow && b->hasCol && !b->hasRow) {
        r = {1, a->col, kRows, b->col};
    } else if (!a->hasCol && a->hasRow && !b->hasCol && b->hasRow) {
        r = {a->row, 1, b->row, kCols};
    } else {
        return std::nullopt;
    }
    // Corners may come in any order, and each axis is sorted on its own: "B3:A5" becomes rows 3 to
    // 5, columns 1 to 2.
    if (r.r1 > r.r2) std::swap(r.r1, r.r2);
    if (r.c1 > r.c2) std::swap(r.c1, r.c2);
    return r;
}

}  // namespace

std::optional<Parsed> parse(std::u16string_view text) {
    Parsed out;
    std::u16string_view rest = text;
    // Sheet prefix: Name! or 'Name with ''quotes'''!
    if (!rest.empty() && rest[0] == u'\'') {
        size_t i = 1;
        std::u16string name;
        for (;;) {
            if (i >= rest.size()) return std::nullopt;
            if (rest[i] == u'\'') {
                // A doubled quote stands for one quote inside the name; a single one ends it.
                if (i + 1 < rest.size() && rest[i + 1] == u'\'') {
                    name.push_back(u'\'');
                    i += 2;
                    continue;
                }
                break;
            }
            name.push_back(rest[i++]);
        }
        if (i + 1 >= rest.size() || rest[i + 1] != u'!') return std::nullopt;
        out.sheet = name;
        rest = rest.substr(i + 2);
    } else if (auto bang = rest.find(u'!'); bang != std::u16string_view::npos) {
        out.sheet = std::u16string(rest.substr(0, bang));
        if (out.sheet.empty()) return std::nullopt;
        rest = rest.substr(bang + 1);
    }
    size_t pos = 0;
    // Runs at least once, so empty text or a trailing comma yields an empty piece, which parseArea
    // refuses. The sheet prefix read above covers all the areas.
    while (true) {
        size_t comma = rest.find(u',', pos);
        auto piece = rest.substr(pos, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - pos);
        // blanks around areas are tolerated
        while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
        auto area = parseArea(piece);
        if (!area) return std::nullopt;
        out.areas.push_back(*area);
        if (comma == std::u16string_view::npos) break;
        pos = comma + 1;
    }
    return out;
}

// Judged by the cell count, not the spelling, so "A1:A1" passes too; text naming a sheet does not.
std::optional<Rect> parseCell(std::u16string_view text) {
    auto p = parse(text);
    if (!p || !p->sheet.empty() || p->areas.size() != 1 || p->areas[0].count() != 1) return std::nullopt;
    return p->areas[0];
}

}  // namespace excel::address
