#pragma once
// What the count tools measure, shared by the statistics page and the public count methods:
// the word rule for a text, and the three cell counts of a range, which the sheet's own
// formula evaluator computes (its cost follows the stored cells, not the size of the range).
#include "addin/undo_redo.h"
#include <optional>
#include <string>

#include "platform/com/variant.h"
#include "platform/excel/excel.h"

namespace CountTool_Module {

// Words by the word rule: 0 for an empty text or spaces only, else 1 plus the spaces left
// after trimming and reducing every run of spaces to one. Only U+0020 separates words.
long wordsOf(const std::u16string& text);
// Characters other than U+0020; all characters (UTF-16 code units, as the host's LEN).
long charsWithoutSpaces(const std::u16string& text);
inline long charsWithSpaces(const std::u16string& text) { return static_cast<long>(text.size()); }

// The three formulas over one address ("$A$1:$C$9"). Each cell's part is wrapped so that an
// error value in a cell counts as nothing instead of turning the whole sum into an error.
std::u16string wordsFormula(const std::u16string& address);
std::u16string noSpaceFormula(const std::u16string& address);
std::u16string withSpaceFormula(const std::u16string& address);

enum class Measure { Words, CharsNoSpace, CharsWithSpace };

// The sum of one measure over every cell of r, evaluated by r's own sheet, area by area (a
// several-area address is no valid operand inside the formulas). nullopt when no area could
// be evaluated to a number; an area that fails adds nothing.
std::optional<double> measureRange(const excel::RangePtr& r, Measure m);

// The host's explicit conversion of a value to text (CStr): "True"/"False", numbers in General
// form, dates as m/d/yyyy, an error value as "Error 2042". Raises 13 for an object or array.
std::u16string valueText(const com::Variant& v);

using GlobalVariableAndFunctions::isSnapshotSheet;

}  // namespace CountTool_Module
