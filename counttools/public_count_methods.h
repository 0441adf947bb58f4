#pragma once
// The count methods of the add-in object's automation interface, for clients that hold the
// add-in object: open the statistics page, count the words of a range or a value, and turn a
// character count into lines. No error handling of their own: a failure goes to the caller.
#include <string>

#include "platform/com/variant.h"

namespace CountTool_PublicMethods {

// Opens the statistics page for the active sheet, as the ribbon's "Count ActiveSheet" does;
// with no workbook open, the no-workbook message.
void callWordCount();

// A Range: the words of its cells, counted on the range's own sheet, as a decimal text.
// A value: its text with spaces collapsed is written back into `text`; the words, as a number.
com::Variant WordCount(com::Variant& text);

// Characters of the range (with or without spaces) plus the same total of the last statistics
// run, divided by charsToDividePerLine. Raises 11 for a division by zero, 6 on overflow.
com::Variant LineCount(const com::Variant& text, const com::Variant& charactersWithSpace,
                       const com::Variant& charsToDividePerLine);

// Trims U+0020 at both ends and reduces every run of spaces to one; leaves the result in s too.
std::u16string collapseSpaces(std::u16string& s);

// The forms the method table calls: arguments by reference, as an automation client passes them.
com::Variant WordCount(com::Args& args);
com::Variant LineCount(com::Args& args);

}  // namespace CountTool_PublicMethods
