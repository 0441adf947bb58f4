/*
 * Turns the lines of a script into tokens, values and cell references, and turns values and
 * references back into text. tokenize splits a line and unescapes its quoted arguments; a token
 * can then go to parseValue, or its text to parseReference. Mistakes in quoting and escapes throw
 * ScriptError, while parseValue and parseReference answer nullopt and leave the wording to the
 * caller. The reference readers share one Cursor, each starting where the one before it stopped.
 * Nothing is kept between calls.
 */
#include "host/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/com/text.h"
#include "platform/excel/address.h"
#include "platform/office/ribbon.h"

namespace host {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::string utf8(std::u16string_view s) { return com::toUtf8(s); }

// Code points from U+10000 on need two UTF-16 units. U+1F600 less 0x10000 is 0xF600; its upper
// bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and values beyond U+10FFFF are not).
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The leading bits of the first byte tell the length: 0, 110, 1110 or 11110 for one to four
    // bytes. A continuation byte, 10xxxxxx, cannot start a sequence and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Shifting 0x7F by n leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07 for two,
    // three or four bytes. E2 82 AC thus starts with 2 and ends as 0x20AC.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The smallest code point that needs n bytes. C0 80 decodes to 0, which is below 0x80, so it
    // is refused as overlong.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string hexEscape(const char* kind, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\%s{%X}", kind, value);
    return buf;
}

}  // namespace

std::string lineForMessage(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        auto c = static_cast<unsigned char>(line[i]);
        std::size_t n = utf8Length(line, i);
        if (n == 0) {
            out += hexEscape("x", c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += hexEscape("u", c);
            ++i;
        } else {
            out.append(line.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Takes the text between the quotes, without them. Each case leaves i on the last character it
// used, and the loop's own step moves past it.
std::u16string unescape(std::u16string_view body) {
    std::u16string out;
    for (size_t i = 0; i < body.size(); ++i) {
        char16_t c = body[i];
        if (c != u'\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= body.size()) throw ScriptError("a text ends in a lone \\");
        switch (body[i]) {
        case u'"': out.push_back(u'"'); break;
        case u'\\': out.push_back(u'\\'); break;
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'u': {
            if (i + 1 >= body.size() || body[i + 1] != u'{') throw ScriptError("\\u must be written \\u{HEX}");
            size_t j = i + 2;
            uint32_t cp = 0;
            int digits = 0;
            while (j < body.size() && body[j] != u'}') {
                int d = hexDigit(body[j]);
                if (d < 0) throw ScriptError("\\u{...} holds a character that is no hexadecimal digit");
                // Checked before the digit is added: six hexadecimal digits reach at most
                // 0xFFFFFF, so cp cannot overflow before the range test below.
                if (++digits > 6) throw ScriptError("\\u{...} has more than 6 digits");
                cp = cp * 16 + static_cast<uint32_t>(d);
                ++j;
            }
            if (j >= body.size()) throw ScriptError("\\u{ without its closing }");
            if (digits == 0) throw ScriptError("\\u{} without digits");
            if (cp > 0x10FFFF) throw ScriptError("\\u{...} beyond U+10FFFF");
            appendCodePoint(out, cp);
            // Stops on the closing brace, which the loop then steps over.
            i = j;
            break;
        }
        default:
            throw ScriptError("unknown escape \\" + utf8(body.substr(i, 1)) + " (use \\\" \\\\ \\n \\r \\t \\u{HEX})");
        }
    }
    return out;
}

// Splits at blanks and tabs. A line that is blank or starts with # gives no tokens; a # further on
// is ordinary text, so an argument such as #N/A survives.
std::vector<Token> tokenize(std::string_view lineUtf8) {
    std::u16string line = com::fromUtf8(lineUtf8);
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == u'#') return tokens;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == u'"') {
            // A backslash takes the next character with it, so \" does not end the text. In "a\"
            // the last quote is therefore skipped, j runs past the end and the text counts as
            // unclosed.
            size_t j = i + 1;
            while (j < line.size() && line[j] != u'"') j += (line[j] == u'\\') ? 2 : 1;
            if (j >= line.size()) throw ScriptError("a quoted text has no closing \"");
            t.text = unescape(std::u16string_view(line).substr(i + 1, j - i - 1));
            // Kept so that "5" or "TRUE" in quotes stays text in parseValue, and so that "" still
            // counts as an argument.
            t.quoted = true;
            i = j + 1;
            if (i < line.size() && !isBlank(line[i]))
                throw ScriptError("a quoted text must be followed by a blank or the end of the line");
        } else {
            size_t j = i;
            while (j < line.size() && !isBlank(line[j])) {
                if (line[j] == u'"') throw ScriptError("a \" inside an unquoted argument (quote the whole argument)");
                ++j;
            }
            t.text = line.substr(i, j - i);
            i = j;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// Unquoted words must be TRUE, FALSE, empty, an error value or a number; anything else gives
// nullopt, so plain text has to be quoted.
std::optional<com::Variant> parseValue(const Token& t) {
    if (t.quoted) return com::Variant(t.text);
    const std::u16string& s = t.text;
    if (com::equalsNoCase(s, u"TRUE")) return com::Variant(true);
    if (com::equalsNoCase(s, u"FALSE")) return com::Variant(false);
    if (com::equalsNoCase(s, u"empty")) return com::Variant();
    com::CVErr e;
    if (!s.empty() && s[0] == u'#') {
        std::u16string upper;
        // Raises ASCII letters only, so #n/a is found as #N/A.
        for (char16_t c : s) upper.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
        if (com::errorFromText(upper, e)) return com::Variant(e);
        return std::nullopt;
    }
    // A plain decimal number: [+-] digits [. digits] [e [+-] digits].
    std::string ascii;
    for (char16_t c : s) {
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    // The form is checked by hand because from_chars would also accept words such as inf and nan.
    // 5. and .5 both pass, since digits are counted on both sides of the point together, but a
    // lone point does not.
    size_t i = 0;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    size_t digits = 0;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != ascii.size()) return std::nullopt;
    // from_chars does not take a leading plus sign. ascii[0] exists, because at least one digit
    // was found.
    const char* first = ascii.data() + (ascii[0] == '+' ? 1 : 0);
    double d = 0;
    auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), d);
    // A number out of range, such as 1e999, is refused here although its form is right.
    if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return std::nullopt;
    return com::Variant(d);
}

// ---------------------------------------------------------------- references

namespace {

// A reading position in a reference's text. At the end peek gives a null character, which is
// neither letter nor digit, so the readers' loops stop there without a test of their own.
struct Cursor {
    std::u16string_view s;
    size_t i = 0;
    bool done() const { return i >= s.size(); }
    char16_t peek() const { return done() ? u'\0' : s[i]; }
    bool eat(char16_t c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
};

std::optional<int64_t> readColumn(Cursor& c) {
    size_t start = c.i;
    int64_t col = 0;
    while (isAsciiLetter(c.peek())) {
        char16_t ch = c.peek();
        int v = (ch >= u'a' ? ch - u'a' : ch - u'A') + 1;
        // Letters are digits 1 to 26 in base 26, so AB is 1 * 26 + 2 = 28. The limit is tested
        // after each letter, which also keeps a long run of letters from overflowing.
        col = col * 26 + v;
        if (col > kMaxColumns) return std::nullopt;
        ++c.i;
    }
    if (c.i == start) return std::nullopt;
    return col;
}

std::optional<int64_t> readRow(Cursor& c) {
    size_t start = c.i;
    int64_t row = 0;
    while (isDigit(c.peek())) {
        row = row * 10 + (c.peek() - u'0');
        if (row > kMaxRows) return std::nullopt;
        ++c.i;
    }
    // Rows count from 1, so 0 is refused; leading zeros are not, and 07 is row 7.
    if (c.i == start || row == 0) return std::nullopt;
    return row;
}

// One end of an area: a cell, a column or a row, each part optionally "$"-anchored.
struct End {
    std::optional<int64_t> row, col;
};

// Sets col for B, row for 3 and both for B3, with the $ signs read but not recorded. B$ is
// refused, as the second $ promises a row that does not follow.
std::optional<End> readEnd(Cursor& c) {
    End e;
    size_t save = c.i;
    bool dollar = c.eat(u'$');
    if (isAsciiLetter(c.peek())) {
        e.col = readColumn(c);
        if (!e.col) return std::nullopt;
        size_t beforeRow = c.i;
        bool rowDollar = c.eat(u'$');
        if (isDigit(c.peek())) {
            e.row = readRow(c);
            if (!e.row) return std::nullopt;
        } else if (rowDollar) {
            return std::nullopt;
        } else {
            c.i = beforeRow;
        }
        return e;
    }
    if (isDigit(c.peek())) {
        e.row = readRow(c);
        if (!e.row) return std::nullopt;
        return e;
    }
    (void)dollar;
    c.i = save;
    return std::nullopt;
}

std::optional<Area> readArea(Cursor& c) {
    auto a = readEnd(c);
    if (!a) return std::nullopt;
    // A single cell is an area whose two ends are equal.
    End b = *a;
    bool range = c.eat(u':');
    if (range) {
        auto e = readEnd(c);
        if (!e) return std::nullopt;
        b = *e;
    }
    Area area;
    bool aCell = a->row && a->col, bCell = b.row && b.col;
    if (aCell && bCell) {
        area.row1 = *a->row, area.col1 = *a->col, area.row2 = *b.row, area.col2 = *b.col;
    } else if (range && !a->row && !b.row) {  // B:D
        area.wholeColumns = true;
        area.row1 = 1, area.row2 = kMaxRows, area.col1 = *a->col, area.col2 = *b.col;
    } else if (range && !a->col && !b.col) {  // 3:5
        area.wholeRows = true;
        area.col1 = 1, area.col2 = kMaxColumns, area.row1 = *a->row, area.row2 = *b.row;
    } else {
        return std::nullopt;  // "B" or "3" alone, or a cell with a column
    }
    // The ends may come in either order: D5:B2 is stored as B2:D5. Reference::cellCount relies on
    // this to avoid negative sizes.
    if (area.row1 > area.row2) std::swap(area.row1, area.row2);
    if (area.col1 > area.col2) std::swap(area.col1, area.col2);
    return area;
}

// Reads a sheet name and the ! after it, leaving the cursor on the first area. In quotes a doubled
// apostrophe stands for one, so 'It''s'!A1 names It's. An empty name is refused in both forms.
std::optional<std::u16string> readSheet(Cursor& c) {
    size_t save = c.i;
    std::u16string name;
    if (c.eat(u'\'')) {
        while (!c.done()) {
            if (c.eat(u'\'')) {
                if (c.eat(u'\'')) {
                    name.push_back(u'\'');
                    continue;
                }
                if (c.eat(u'!') && !name.empty()) return name;
                c.i = save;
                return std::nullopt;
            }
            name.push_back(c.peek());
            ++c.i;
        }
        c.i = save;
        return std::nullopt;
    }
    size_t bang = c.s.find(u'!', c.i);
    if (bang == std::u16string_view::npos || bang == c.i) return std::nullopt;
    for (size_t k = c.i; k < bang; ++k) {
        char16_t ch = c.s[k];
        // Names with other characters, such as a blank or a hyphen, need the quoted form.
        if (!(isAsciiLetter(ch) || isDigit(ch) || ch == u'_' || ch == u'.' || ch > 0x7F)) return std::nullopt;
    }
    name = std::u16string(c.s.substr(c.i, bang - c.i));
    c.i = bang + 1;
    return name;
}

}  // namespace

std::optional<Reference> parseReference(std::u16string_view text) {
    Cursor c{text};
    Reference ref;
    // One sheet name at the front covers all the areas. A1,Sheet2!B1 is refused, because the comma
    // then falls inside what is read as the name.
    if (text.find(u'!') != std::u16string_view::npos) {
        ref.sheet = readSheet(c);
        if (!ref.sheet) return std::nullopt;
    }
    // Each comma requires another area, so A1, with nothing after it fails.
    do {
        auto a = readArea(c);
        if (!a) return std::nullopt;
        ref.areas.push_back(*a);
    } while (c.eat(u','));
    if (!c.done()) return std::nullopt;
    return ref;
}

std::u16string columnName(int64_t column) { return excel::address::columnName(column); }

std::u16string cellName(int64_t row, int64_t column) { return excel::address::cellName(row, column); }

// Writes the areas without the sheet name and without $ signs. An area of one cell is written as
// A1, not A1:A1.
std::u16string Reference::address() const {
    std::u16string out;
    for (const Area& a : areas) {
        if (!out.empty()) out += u",";
        if (a.wholeColumns) {
            out += columnName(a.col1) + u":" + columnName(a.col2);
        } else if (a.wholeRows) {
            out += com::fromUtf8(std::to_string(a.row1) + ":" + std::to_string(a.row2));
        } else {
            out += cellName(a.row1, a.col1);
            if (a.row1 != a.row2 || a.col1 != a.col2) out += u":" + cellName(a.row2, a.col2);
        }
    }
    return out;
}

int64_t Reference::cellCount() const {
    int64_t n = 0;
    // Both ends are included, hence the + 1. Overlapping areas count twice: A1:B2,B2 gives 4 + 1 =
    // 5.
    for (const Area& a : areas) n += (a.row2 - a.row1 + 1) * (a.col2 - a.col1 + 1);
    return n;
}

// ---------------------------------------------------------------- transcript

std::string formatValue(const com::Variant& v) {
    using T = com::Variant::Type;
    // Text is written in quotes, so the text "5" and the number 5 stay distinct in the transcript.
    switch (v.type()) {
    case T::Empty: return "empty";
    case T::Boolean: return v.asBool() ? "TRUE" : "FALSE";
    case T::Double: return com::toUtf8(com::formatGeneral(v.asDouble()));
    case T::String: return "\"" + office::transcriptText(v.asString()) + "\"";
    case T::Error: return com::toUtf8(com::errorText(v.asError()));
    case T::Array: {
        const com::VArray& a = v.asArray();
        std::string out = "{";
        // Rows are parted by semicolons and columns by commas, so two rows of two come out as {1,
        // 2; 3, 4}. Each element goes through formatValue again.
        for (int64_t r = 0; r < a.rows; ++r) {
            if (r) out += "; ";
            for (int64_t c = 0; c < a.cols; ++c) {
                if (c) out += ", ";
                out += formatValue(a.at(r, c));
            }
        }
        return out + "}";
    }
    case T::Object: return v.asObject() ? "(object)" : "Nothing";
    }
    return "?";
}

}  // namespace host
