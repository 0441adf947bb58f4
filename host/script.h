#pragma once
// The host's script language: lines of blank-separated arguments, quoted texts
// with escapes, cell values and A1 references; and the transcript's way of
// writing values back.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace host {

// A line that cannot be read (unterminated quote, unknown escape...).
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Token {
    std::u16string text;  // escapes decoded, quotes removed
    bool quoted = false;
    bool operator==(const Token&) const = default;
};

// Splits one line (UTF-8, without its line break) into tokens. A blank line or
// a comment line ("#" as first non-blank character) gives no tokens.
std::vector<Token> tokenize(std::string_view line);

// A script line as an error message shows it, on one line and whole: control
// characters as \u{HEX} (a NUL as \u{0}), bytes that are not UTF-8 as \x{HEX};
// the rest as written.
std::string lineForMessage(std::string_view line);

// The text inside a quoted argument: \" \\ \n \r \t \u{HEX} decoded.
std::u16string unescape(std::u16string_view body);

// A value as `set` takes it: a number, TRUE/FALSE, an error literal (#N/A...),
// `empty`, or a quoted text. nullopt for anything else (a bare word).
std::optional<com::Variant> parseValue(const Token& t);

// One rectangle of a reference, 1-based and inclusive.
struct Area {
    int64_t row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    bool wholeColumns = false;  // "B:B"
    bool wholeRows = false;     // "3:3"
    bool operator==(const Area&) const = default;
};

constexpr int64_t kMaxRows = 1048576;
constexpr int64_t kMaxColumns = 16384;

// "Sheet2!A1:B3,C1", "'My sheet'!$A$1", "B:B", "3:3".
struct Reference {
    std::optional<std::u16string> sheet;  // when the reference names one
    std::vector<Area> areas;
    // The address without the sheet, as the object model takes it ("A1:B3,C1", "B:B").
    std::u16string address() const;
    int64_t cellCount() const;
};

// nullopt when the text is not a reference.
std::optional<Reference> parseReference(std::u16string_view text);

std::u16string columnName(int64_t column);             // 1 -> "A", 28 -> "AB"
std::u16string cellName(int64_t row, int64_t column);  // "B3"

// A value as `print` shows it (texts escaped by office::transcriptText): "quoted text", 12.5, 1E+20, TRUE, #N/A, empty.
std::string formatValue(const com::Variant& v);

}  // namespace host
