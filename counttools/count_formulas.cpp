/*
 * Counts words and characters, either directly in one string or over a range by having its
 * worksheet evaluate a formula, and turns cell values into text. For a range, each area's address
 * goes into the formula for the chosen measure, the sheet evaluates it, and the numeric results
 * are added up. The string counters and the formulas both treat only the plain space as a
 * separator. Value conversion stands apart from the counting and has its own date formatting.
 */
#include "counttools/count_formulas.h"

#include <cmath>
#include <string>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace CountTool_Module {

// Tabs and line breaks count as part of a word, because only u' ' ends one. " a  b" gives 2; an
// empty or all-space text gives 0.
long wordsOf(const std::u16string& text) {
    // Count the starts of words: a non-space that follows a space or the start.
    long words = 0;
    bool inWord = false;
    for (char16_t c : text) {
        if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// Counts UTF-16 units, so a character stored as a surrogate pair adds 2.
long charsWithoutSpaces(const std::u16string& text) {
    long n = 0;
    for (char16_t c : text)
        if (c != u' ') ++n;
    return n;
}

namespace {

const std::u16string kQuote = u"\"";
// Spells the closing arguments of SUBSTITUTE, ," ","", which delete every space.
const std::u16string kSpaceToNothing = u"," + kQuote + u" " + kQuote + u"," + kQuote + kQuote;

// IFERROR sits inside SUM so that a cell holding an error adds 0 instead of turning the whole sum
// into an error.
std::u16string wrapped(const std::u16string& perCell) { return u"SUM(IFERROR(" + perCell + u",0))"; }

}  // namespace

// Words are the single spaces left after TRIM, plus one. For "a  b", TRIM leaves length 3, the
// text without spaces has length 2, and 3 - 2 + 1 = 2. The IF is needed because a blank cell would
// otherwise count as 1.
std::u16string wordsFormula(const std::u16string& a) {
    return wrapped(u"IF(LEN(TRIM(" + a + u"))=0,0,LEN(TRIM(" + a + u"))-LEN(SUBSTITUTE(" + a + kSpaceToNothing +
                   u"))+1)");
}

std::u16string noSpaceFormula(const std::u16string& a) {
    return wrapped(u"LEN(SUBSTITUTE(" + a + kSpaceToNothing + u"))");
}

std::u16string withSpaceFormula(const std::u16string& a) { return wrapped(u"LEN(" + a + u")"); }

// An empty result means nothing could be measured: no range, no sheet, or no area that gave a
// number. It is distinct from a measured total of 0.
std::optional<double> measureRange(const excel::RangePtr& r, Measure m) {
    if (!r) return std::nullopt;
    auto ws = r->Worksheet();
    if (!ws) return std::nullopt;
    auto areas = r->Areas();
    const int64_t n = areas->Count();
    std::optional<double> total;
    for (int64_t i = 1; i <= n; ++i) {
        com::tryStep([&] {
            const std::u16string address = areas->Item(i)->Address();
            const std::u16string f = m == Measure::Words          ? wordsFormula(address)
                                     : m == Measure::CharsNoSpace ? noSpaceFormula(address)
                                                                  : withSpaceFormula(address);
            com::Variant v = ws->Evaluate(f);
            // The total comes into being with the first numeric result; other results leave it as
            // it was.
            if (v.isNumber()) total = total.value_or(0) + v.asDouble();
        });
    }
    return total;
}

namespace {

std::u16string twoDigits(long v) {
    std::u16string s = com::fromUtf8(std::to_string(v));
    return s.size() < 2 ? u"0" + s : s;
}

// Serial day numbers count from 30 December 1899, as the host's dates do.
std::u16string dateText(double serial) {
    const double days = std::floor(serial);
    // Rounding to whole seconds can reach 86400, for example from a fraction of 0.999999; the
    // check below then carries into the next day.
    long seconds = static_cast<long>(std::lround((serial - days) * 86400.0));
    long long z = static_cast<long long>(days) + 693899;  // days since 0000-03-01
    if (seconds >= 86400) {
        seconds -= 86400;
        ++z;
    }
    // An era is 400 years, or 146097 days. The adjustment for negative z makes the division round
    // down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day at the year's end. Serial 45000 gives
    // z 738899, era 5, doe 8414, yoe 23, doy 14 and mp 0, hence 3/15/2023.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long mo = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const long long y = yoe + era * 400 + (mo <= 2 ? 1 : 0);

    std::u16string date = com::fromUtf8(std::to_string(mo) + "/" + std::to_string(d) + "/" + std::to_string(y));
    if (seconds == 0) return date;
    long h = seconds / 3600, mi = (seconds / 60) % 60, s = seconds % 60;
    const bool pm = h >= 12;
    // Hours 0 and 12 both show as 12.
    long h12 = h % 12 == 0 ? 12 : h % 12;
    std::u16string time = com::fromUtf8(std::to_string(h12)) + u":" + twoDigits(mi) + u":" + twoDigits(s) +
                          (pm ? u" PM" : u" AM");
    // Day 0 with a time prints the time alone: 0.5 gives "12:00:00 PM".
    return days == 0 ? time : date + u" " + time;
}

}  // namespace

// Objects and arrays have no text form here and raise a type mismatch; an empty value gives an
// empty string.
std::u16string valueText(const com::Variant& v) {
    switch (v.type()) {
    case com::Variant::Type::Empty:
        return u"";
    case com::Variant::Type::Boolean:
        return v.asBool() ? u"True" : u"False";
    case com::Variant::Type::Double:
        // A date is stored as a Double, so isDate must be asked first or the serial number itself
        // would be printed.
        return v.isDate() ? dateText(v.asDouble()) : com::formatGeneral(v.asDouble());
    case com::Variant::Type::String:
        return v.asString();
    case com::Variant::Type::Error:
        return u"Error " + com::fromUtf8(std::to_string(static_cast<int>(v.asError())));
    case com::Variant::Type::Object:
    case com::Variant::Type::Array:
        break;
    }
    com::raiseError(com::errTypeMismatch);
}

}  // namespace CountTool_Module
