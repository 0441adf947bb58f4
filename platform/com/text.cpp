/*
 * Converts between UTF-16 and UTF-8, between numbers and their General text, and writes text in
 * escaped form for transcripts. Text to whole number runs in two stages: parseNumber decides
 * whether the text is a number at all, then roundToLong rounds and checks the range, so malformed
 * text and overflow stay separate outcomes. formatGeneral and transcriptText build on the UTF-8
 * converters.
 */
#include "platform/com/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/com/error.h"

namespace com {

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Either half alone becomes U+FFFD below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        size_t len;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else { out += u'\uFFFD'; ++i; continue; }
        if (i + len > s.size()) { out += u'\uFFFD'; break; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible start: C3 followed by 'A' gives U+FFFD and then 'A'.
        if (!ok) { out += u'\uFFFD'; ++i; continue; }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::u16string formatGeneral(double d) {
    if (std::isnan(d)) return u"#NUM!";
    if (std::isinf(d)) return d > 0 ? u"#NUM!" : u"#NUM!";
    // Also catches -0.0, which compares equal to 0 and would otherwise print with its sign.
    if (d == 0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", d);  // "C" locale: the program never calls setlocale
    std::string s = buf;
    // %G writes "1E+20" and "1.5E-07" as the host does; strip a trailing "." if any.
    auto e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? "" : s.substr(e);
    // Zeros are dropped only after a decimal point; without this test 100 would shrink to 1.
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
        if (!mant.empty() && mant.back() == '.') mant.pop_back();
    }
    return fromUtf8(mant + exp);
}

std::optional<double> parseNumber(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    if (b == e) return std::nullopt;
    std::string a;
    for (size_t i = b; i < e; ++i) {
        char16_t c = s[i];
        // Lets through only characters that a plain decimal can contain, so forms strtod knows,
        // such as "inf" or "0x1F", never reach it. It also makes the narrowing to char below
        // lossless.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return std::nullopt;
        a += static_cast<char>(c);
    }
    // Accept [sign] digits [. digits] [e [sign] digits], with at least one digit in the mantissa.
    size_t i = 0;
    // a[0] exists because blank text has already returned.
    if (a[i] == '+' || a[i] == '-') ++i;
    size_t digits = 0;
    while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]))) { ++i; ++digits; }
    if (i < a.size() && a[i] == '.') {
        ++i;
        while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]))) { ++i; ++digits; }
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." and "+" do not.
    if (digits == 0) return std::nullopt;
    if (i < a.size() && (a[i] == 'e' || a[i] == 'E')) {
        ++i;
        if (i < a.size() && (a[i] == '+' || a[i] == '-')) ++i;
        size_t ed = 0;
        while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]))) { ++i; ++ed; }
        if (ed == 0) return std::nullopt;
    }
    // The whole text must be used up: "1.2.3" stops at its second point and is no number.
    if (i != a.size()) return std::nullopt;
    double v = std::strtod(a.c_str(), nullptr);
    // Well-formed but too large for a double, such as "1e999": this raises instead of returning
    // nullopt, so textToLong does not answer with its fallback.
    if (std::isinf(v)) raiseError(errOverflow);
    return v;
}

long roundToLong(double d) {
    double r = std::nearbyint(d);  // default rounding mode: halves to even
    // The range is tested on the rounded double, before the cast, because converting an
    // out-of-range double to an integer is undefined. NaN needs its own test since both
    // comparisons are false for it.
    if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        raiseError(errOverflow);
    return static_cast<long>(r);
}

long textToLong(std::u16string_view s, long fallback) {
    auto v = parseNumber(s);
    if (!v) return fallback;
    return roundToLong(*v);
}

// Surrogate pairs are joined first, so a character beyond U+FFFF is judged and written as one.
// Quotes, backslashes and common controls get short escapes, other characters that would not show
// get their hex code, and the rest goes out as UTF-8.
std::string transcriptText(std::u16string_view text) {
    std::string out;
    auto hex = [&](char32_t c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
        out += buf;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            hex(c);  // a lone surrogate
            continue;
        }
        switch (c) {
            // Inside the switch, continue moves on to the next character of the loop, skipping the
            // tests below.
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        bool invisible = c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                         c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
        if (invisible) {
            hex(c);
            continue;
        }
        // Splits the character into UTF-16 units again so that toUtf8 does the encoding: 0x1F600
        // becomes D83D DE00.
        char16_t units[2];
        size_t len = 0;
        if (c >= 0x10000) {
            units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            len = 2;
        } else {
            units[0] = static_cast<char16_t>(c);
            len = 1;
        }
        out += com::toUtf8(std::u16string_view(units, len));
    }
    return out;
}

}  // namespace com
