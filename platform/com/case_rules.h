#pragma once
// Where the host compares texts without regard to case, it folds them by the rule of the
// place: names and keywords in ASCII only, registry names by their upper case over a few
// alphabets, the duplicate tools' entries by full Unicode folding. The rules agree on ASCII
// and part beyond it ("É" is a registry name's "é" but not a member name's), so each has
// its own name here and none stands in for another.
#include <string>
#include <string_view>

namespace com {

// Names and keywords: members called by name (dispatch tables, ribbon callbacks), ProgIDs
// and CLSIDs, menu captions, workbook and shape names, and keywords such as TRUE, General
// or HKEY_CURRENT_USER. Only 'A'-'Z' fold; every other character stands for itself.
std::u16string asciiLower(std::u16string_view s);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);

// Registry key and value names: the registry compares them by their upper case, over
// ASCII, Latin-1, basic Greek and Cyrillic. The final sigma has no capital of its own there.
std::u16string registryNameKey(std::u16string_view name);

// COUNTIF criteria, the comparison operators of formulas, and sheet names where a workbook
// keeps them apart and finds them: one code unit to its small letter over ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic (the dotted capital I to "i").
char16_t criteriaFold(char16_t c);

// Names of resource types: the system keeps them upper-cased in ASCII.
std::u16string resourceNameKey(std::u16string_view name);

// The duplicate tools' entries (also the data organizer's duplicate rows): the system's simple
// Unicode case folding, one code point to one, over every plane. It needs the system's case
// tables, so it is defined beside them in platform/win.
std::u16string entryFold(std::u16string_view s);

}  // namespace com
