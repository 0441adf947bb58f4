/*
 * Reads JSON from UTF-8 text, streamed or as whole values, and appends JSON to a string. Parser
 * moves one position, p_, through the text, while first_ keeps a flag per open bracket that tells
 * whether a comma is due. After beginObject() or beginArray() succeeds, member() or element() must
 * be called until it returns false, because that call removes the bracket's flag. value() builds a
 * whole subtree by making the same calls recursively. Syntax faults leave through fail(), which
 * throws SyntaxError.
 */
#include "platform/excel/json_text.h"

#include <charconv>
#include <cmath>

#include "platform/com/text.h"

namespace excel::impl::jsontext {

namespace {

// Values nest no deeper than this; a workbook file needs four levels.
constexpr int kMaxDepth = 64;

}  // namespace

// The pointer leads into members, so adding or removing members can make it dangle.
const Value* Value::find(std::string_view key) const {
    for (const auto& m : members)
        if (m.name == key) return &m.value;
    return nullptr;
}

void Parser::fail(const std::string& what) const {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < p_ && i < s_.size(); ++i) {
        if (s_[i] == '\n') ++line, col = 1;
        else ++col;
    }
    throw SyntaxError{what + " at line " + std::to_string(line) + ", column " + std::to_string(col)};
}

void Parser::skipSpace() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
}

// Gives '\0' at the end of the text, but also for a real NUL byte; end() therefore compares p_
// with the length as well.
char Parser::peek() {
    skipSpace();
    return p_ < s_.size() ? s_[p_] : '\0';
}

void Parser::expect(char c) {
    if (peek() != c) fail(std::string("'") + c + "' expected");
    ++p_;
}

bool Parser::open(char bracket) {
    if (peek() != bracket) return false;
    ++p_;
    first_.push_back(true);
    // The 65th open bracket is refused here, which also bounds streamed nesting that does not pass
    // through valueAt().
    if (first_.size() > kMaxDepth) fail("values nested too deeply");
    return true;
}

bool Parser::beginObject() { return open('{'); }
bool Parser::beginArray() { return open('['); }

bool Parser::member(std::string& k) {
    char c = peek();
    if (c == '}') {
        ++p_;
        first_.pop_back();
        return false;
    }
    // A comma is due before every member but the first. In {"a":1,} the comma is accepted and
    // key() then fails on the bracket, so trailing commas are refused.
    if (!first_.back()) {
        expect(',');
    }
    first_.back() = false;
    k = key();
    expect(':');
    return true;
}

bool Parser::element() {
    char c = peek();
    if (c == ']') {
        ++p_;
        first_.pop_back();
        return false;
    }
    if (!first_.back()) expect(',');
    first_.back() = false;
    return true;
}

void Parser::end() {
    if (peek() != '\0' || p_ < s_.size()) fail("text after the end");
}

unsigned Parser::hex4() {
    // Checked once for all four digits, so the loop can read without testing for the end.
    if (p_ + 4 > s_.size()) fail("four hex digits expected");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
        char h = s_[p_++];
        v <<= 4;
        if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
        else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
        else fail("four hex digits expected");
    }
    return v;
}

std::u16string Parser::string() {
    expect('"');
    std::u16string out;
    for (;;) {
        size_t run = p_;
        bool ascii = true;
        // A run ends at a quote, a backslash or a control character. These are single bytes below
        // 0x80, so a multi-byte UTF-8 sequence is not cut before conversion.
        while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\\' && static_cast<unsigned char>(s_[p_]) >= 0x20) {
            if (static_cast<unsigned char>(s_[p_]) >= 0x80) ascii = false;
            ++p_;
        }
        if (ascii) {
            for (size_t i = run; i < p_; ++i) out += static_cast<char16_t>(s_[i]);
        } else {
            out += com::fromUtf8(s_.substr(run, p_ - run));  // bytes that are no UTF-8 become U+FFFD
        }
        if (p_ >= s_.size()) fail("unterminated text");
        char c = s_[p_];
        if (c == '"') {
            ++p_;
            return out;
        }
        // The run stopped at neither the end nor a quote, so anything but a backslash here is a
        // byte below 0x20.
        if (c != '\\') fail("a control character inside a text");
        ++p_;
        if (p_ >= s_.size()) fail("unterminated text");
        switch (s_[p_++]) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': out += static_cast<char16_t>(hex4()); break;  // lone surrogates kept as written
            // Steps back so that the reported position is the unknown letter itself.
            default: --p_; fail("an unknown escape");
        }
    }
}

std::string Parser::key() {
    if (peek() != '"') fail("a member name expected");
    std::u16string k = string();
    std::string out;
    out.reserve(k.size());
    for (char16_t c : k) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '?';  // no member name of the format is outside ASCII; this names it in messages
        }
    }
    return out;
}

// Checks the JSON grammar by hand, because from_chars also accepts forms that JSON forbids, such
// as "1." and "01". The caller has already skipped white space.
double Parser::number() {
    size_t b = p_;
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    auto digits = [&] {
        size_t d = p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
        return p_ - d;
    };
    size_t intDigits = digits();
    // "0" passes, while "01" has two digits starting with a zero and fails.
    if (intDigits == 0 || (intDigits > 1 && s_[p_ - intDigits] == '0')) fail("not a number");
    if (p_ < s_.size() && s_[p_] == '.') {
        ++p_;
        if (digits() == 0) fail("not a number");
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
        ++p_;
        if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
        if (digits() == 0) fail("not a number");
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(s_.data() + b, s_.data() + p_, d);
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is infinite, for the reader to refuse where it stands.
        auto text = s_.substr(b, p_ - b);
        // from_chars leaves d unchanged when out of range, so the result is chosen here: 1e-400
        // gives 0 and -1e400 gives minus infinity.
        auto e = text.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (tiny) return 0;
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc() || ptr != s_.data() + p_) fail("not a number");
    return d;
}

// Starts from the number of brackets already open, so a value read in the middle of streaming
// counts towards the same depth limit.
Value Parser::value() { return valueAt(static_cast<int>(first_.size())); }

Value Parser::valueAt(int depth) {
    if (depth > kMaxDepth) fail("values nested too deeply");
    Value v;
    char c = peek();
    if (c == '{') {
        v.kind = Value::Kind::Object;
        beginObject();
        std::string k;
        while (member(k)) {
            Value item = valueAt(depth + 1);
            v.members.push_back(Member{std::move(k), std::move(item)});
        }
    } else if (c == '[') {
        v.kind = Value::Kind::Array;
        beginArray();
        while (element()) v.items.push_back(valueAt(depth + 1));
    } else if (c == '"') {
        v.kind = Value::Kind::String;
        v.text = string();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
        v.kind = Value::Kind::Number;
        v.number = number();
    } else if (s_.substr(p_, 4) == "true") {
        // Only the word itself is consumed; in "truex" the x is left for the next read to refuse.
        v.kind = Value::Kind::Bool;
        v.boolean = true;
        p_ += 4;
    } else if (s_.substr(p_, 5) == "false") {
        v.kind = Value::Kind::Bool;
        p_ += 5;
    } else if (s_.substr(p_, 4) == "null") {
        // v already has the kind Null, so only the position moves.
        p_ += 4;
    } else {
        fail(c == '\0' ? "unexpected end of the text" : "a value expected");
    }
    return v;
}

void writeString(std::string& out, std::u16string_view s) {
    static const char* hex = "0123456789ABCDEF";
    auto escape = [&](unsigned u) {
        out += "\\u";
        for (int k = 12; k >= 0; k -= 4) out += hex[(u >> k) & 0xF];
    };
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c == u'"') out += "\\\"";
        else if (c == u'\\') out += "\\\\";
        else if (c == u'\n') out += "\\n";
        else if (c == u'\r') out += "\\r";
        else if (c == u'\t') out += "\\t";
        else if (c < 0x20) escape(c);
        else if (c < 0x80) out += static_cast<char>(c);
        else if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair needs a high half followed by a low half; a low half on its own, or a high
            // half at the end, is escaped instead.
            bool pair = c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
            if (!pair) {
                escape(c);  // a lone surrogate has no UTF-8 form
                continue;
            }
            // Joins the halves and steps over the second: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written as F0 9F 98 80.
            char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// The key is copied without escaping, so it must hold no quote, backslash or control character.
void writeKey(std::string& out, std::string_view asciiKey) {
    out += '"';
    out += asciiKey;
    out += "\": ";
}

bool writeNumber(std::string& out, double d) {
    if (!std::isfinite(d)) return false;
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double;
    // that fits in 32 bytes.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) return false;
    out.append(buf, ptr);
    return true;
}

}  // namespace excel::impl::jsontext
