/*
 * Turns a cell value and its number format into the text the cell shows. Values that are not
 * numbers skip the format and go through general. A number is offered to formatFixed first, which
 * refuses a format with characters it does not know; then come the date codes, and whatever
 * remains is shown in the General form. The functions share no state, so calls may come in any
 * order.
 */
#include "platform/excel/display.h"

#include <cmath>
#include <cstdio>

#include "platform/com/text.h"

namespace excel::display {

using com::Variant;

std::u16string general(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Empty: return u"";
        case Variant::Type::Boolean: return v.asBool() ? u"TRUE" : u"FALSE";
        case Variant::Type::Double: return com::formatGeneral(v.asDouble());
        case Variant::Type::String: return v.asString();
        case Variant::Type::Error: return com::errorText(v.asError());
        default: return u"";
    }
}

namespace {

// Looks for y, m or d in either case outside double quotes, so 0 "days" is not taken for a date.
// Setting bit 0x20 turns an ASCII capital into its small letter.
bool isDateFormat(std::u16string_view f) {
    bool inQuote = false;
    for (char16_t ch : f) {
        if (ch == u'"') inQuote = !inQuote;
        if (inQuote) continue;
        char16_t l = ch | 0x20;
        if (l == u'y' || l == u'd' || l == u'm') return true;
    }
    return false;
}

// Serial day numbers as the host counts them (1 = 1900-01-01, with its 29 February 1900).
void serialToDate(long serial, int& y, int& m, int& d) {
    // 29 February 1900 did not exist, so the arithmetic below cannot produce it and it is answered
    // here.
    if (serial == 60) {
        y = 1900, m = 2, d = 29;
        return;
    }
    // The missing day puts earlier serials one behind the 1899-12-30 base: 1 becomes 2, which is
    // 1900-01-01, while 61 is 1900-03-01 unchanged.
    if (serial < 60) ++serial;
    // days since 1970-01-01 from days since 1899-12-30
    long z = serial - 25569 + 719468;
    // Works in blocks of 400 years, 146097 days each, with years starting in March so that a leap
    // day comes last. Serial 45352 gives z = 739251, era 5, doe 8766, yoe 24 and doy 0, hence 1
    // March 2024.
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long yy = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end a year that began in March, so their calendar year is one higher.
    y = static_cast<int>(yy + (m <= 2));
}

std::u16string formatDate(double serial, std::u16string_view f) {
    int y, m, d;
    // The fraction of a serial is the time of day; floor drops it.
    serialToDate(static_cast<long>(std::floor(serial)), y, m, d);
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    std::string out;
    size_t i = 0;
    while (i < f.size()) {
        char16_t ch = f[i];
        char16_t l = ch | 0x20;
        if (l == u'y' || l == u'm' || l == u'd') {
            size_t j = i;
            while (j < f.size() && (f[j] | 0x20) == l) ++j;
            size_t n = j - i;
            char buf[32];
            if (l == u'y') {
                // One or two letters give the year's last two digits, more give four: 24 or 2024.
                if (n <= 2) std::snprintf(buf, sizeof buf, "%02d", y % 100);
                else std::snprintf(buf, sizeof buf, "%04d", y);
                out += buf;
            } else if (l == u'm') {
                // The length of the run picks the form. For March, m gives 3, mm gives 03, mmm
                // gives Mar and anything longer March.
                if (n == 1) std::snprintf(buf, sizeof buf, "%d", m), out += buf;
                else if (n == 2) std::snprintf(buf, sizeof buf, "%02d", m), out += buf;
                else if (n == 3) out += std::string(months[m - 1]).substr(0, 3);
                else out += months[m - 1];
            } else {
                if (n == 1) std::snprintf(buf, sizeof buf, "%d", d), out += buf;
                else std::snprintf(buf, sizeof buf, "%02d", d), out += buf;
            }
            i = j;
        } else if (ch == u'"') {
            size_t j = f.find(u'"', i + 1);
            // Without a closing quote the rest of the format is literal text, and i then passes
            // the end and stops the loop.
            if (j == std::u16string_view::npos) j = f.size();
            out += com::toUtf8(f.substr(i + 1, j - i - 1));
            i = j + 1;
        } else if (ch == u'\\' && i + 1 < f.size()) {
            // The character after a backslash is copied as it is, even if it is a date letter. A
            // backslash at the very end prints itself.
            out += com::toUtf8(f.substr(i + 1, 1));
            i += 2;
        } else {
            out += com::toUtf8(f.substr(i, 1));
            ++i;
        }
    }
    return com::fromUtf8(out);
}

// |v| with `decimals` places, rounded as the host shows it: on the 15 significant
// digits it keeps, halves away from zero (1.005 shows as 1.01).
std::string fixedDigits(double v, int decimals) {
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. This turns 1.005,
    // stored slightly below that, into 1.00500000000000. v must not be negative, since a sign
    // would end up among the digits.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string m(buf);
    auto e = m.find('e');
    int exp = std::stoi(m.substr(e + 1));
    std::string digits;
    for (char ch : m.substr(0, e))
        if (ch != '.') digits += ch;
    // digits d1 d2 ... with the point after position exp+1
    int pointPos = exp + 1;
    if (pointPos < 0) {
        // Values below 0.1 need zeros after the point: 0.00123 has exponent -3, so "123..."
        // becomes "00123..." with the point in front.
        digits.insert(0, static_cast<size_t>(-pointPos), '0');
        pointPos = 0;
    }
    // Makes sure there is one digit beyond those kept, because the rounding reads it.
    if (static_cast<int>(digits.size()) < pointPos + decimals + 1)
        digits.append(static_cast<size_t>(pointPos + decimals + 1 - static_cast<int>(digits.size())), '0');
    int keep = pointPos + decimals;
    // For 1.005 with two decimals, keep is 3 and the next digit is 5, so 100 becomes 101 and the
    // result is 1.01.
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // The carry ran past the first digit: 9.99 with one decimal goes from 99 to 00 to 100, and
        // the point moves right to give 10.0.
        if (i < 0) {
            digits.insert(0, 1, '1');
            ++pointPos;
        }
    }
    std::string intPart = pointPos > 0 ? digits.substr(0, static_cast<size_t>(pointPos)) : "0";
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string out = intPart;
    if (decimals > 0) out += "." + digits.substr(static_cast<size_t>(pointPos), static_cast<size_t>(decimals));
    return out;
}

// "0", "0.00", "#,##0.0", "0%": fixed decimals, optional grouping and percent.
bool formatFixed(double v, std::u16string_view f, std::u16string& out) {
    bool percent = !f.empty() && f.back() == u'%';
    std::u16string_view body = percent ? f.substr(0, f.size() - 1) : f;
    bool grouping = false;
    int decimals = 0;
    bool afterPoint = false;
    bool sawZero = false;
    for (char16_t ch : body) {
        if (ch == u'0' || ch == u'#') {
            // After the point # counts like 0, so "0.0#" shows two decimals too.
            if (afterPoint) ++decimals;
            else if (ch == u'0') sawZero = true;
        } else if (ch == u',') {
            grouping = true;
        } else if (ch == u'.') {
            if (afterPoint) return false;
            afterPoint = true;
        } else {
            return false;
        }
    }
    // A format such as "%" or "," has no place for digits and is refused.
    if (!sawZero && !afterPoint && body.find(u'#') == std::u16string_view::npos) return false;
    // Scaled before rounding, so 0.125 with "0%" is rounded as 12.5 and shows 13%.
    if (percent) v *= 100;
    std::string s = fixedDigits(std::fabs(v), decimals);
    // A value rounded to nothing loses its sign: -0.001 with "0.00" shows 0.00.
    bool zero = s.find_first_not_of("0.") == std::string::npos;
    if (grouping) {
        size_t point = s.find('.');
        size_t intLen = point == std::string::npos ? s.size() : point;
        std::string g;
        for (size_t i = 0; i < intLen; ++i) {
            // A comma goes in wherever the digits left are a multiple of three, but not in front:
            // 1234567 becomes 1,234,567.
            if (i && (intLen - i) % 3 == 0) g += ',';
            g += s[i];
        }
        s = g + s.substr(intLen);
    }
    bool negative = v < 0 && !zero;
    out = com::fromUtf8((negative ? "-" : "") + s + (percent ? "%" : ""));
    return true;
}

}  // namespace

std::u16string text(const Variant& v, std::u16string_view fmt) {
    if (!v.isNumber()) return general(v);
    double d = v.asDouble();
    if (fmt.empty() || com::equalsNoCase(fmt, u"General") || fmt == u"@") {
        // A date without a format gets a default date form, but one with an explicit "General"
        // shows its serial number.
        if (fmt.empty() && v.isDate()) return formatDate(d, u"m/d/yyyy");
        return com::formatGeneral(d);
    }
    std::u16string out;
    if (formatFixed(d, fmt, out)) return out;
    // Serial 2958465 is 9999-12-31. Later days and negative numbers have no date form here and
    // show as plain numbers.
    if (isDateFormat(fmt) && d >= 0 && d < 2958466) return formatDate(d, fmt);
    return com::formatGeneral(d);
}

}  // namespace excel::display
