#pragma once
// Text cleaner: the entry procedure and the workers that YES runs.
//
// callTextCleaner lays out frmMain for one of the fourteen action strings and shows it;
// YES then calls cleanSelectedCells (tool keys "TC1to8_....") or cutAroundNthChars (tool keys
// "TC9to14_....") with the key's last four characters. Both run the same frame: checks, the
// selection cut to the used range, the host suspended, progress and STOP on frmMain, then
// frmMain unloaded, the result shown without waiting, the formerly active cell selected again.
//
// The per-cell workers take the run (its walk, progress, STOP and write counts), the cell count
// (the progress denominator) and the cells to walk, and return how many cells they visited
// (fewer than total after a STOP). A cell is written only when its text changes, and then as
// a text constant, so an untouched formula or number stays what it was. Characters are whole
// characters: a pair of UTF-16 units is never split.
#include <cstdint>
#include <string>

#include "addin/tool_table.h"
#include "dialogs/tool_run.h"
#include "platform/excel/excel.h"

namespace TextCleaner_Module {

void callTextCleaner(const std::u16string& action);
// Its pages, one for each action string (the tool table names them).
extern const tv::PageLayout kNumbersPage, kAlphabetsPage, kUserDefinedPage, kAllCapsPage, kLowerCasePage,
    kAllSpacesPage, kLTSpacesPage, kExtraSpacesPage;
extern const tv::PageLayout kAllBeforePage, kAllAfterPage, kXBeforePage, kXAfterPage, kLeadingXPage, kTrailingXPage;
void cleanSelectedCells(const std::u16string& code);  // tool keys "TC1to8_...."
void cutAroundNthChars(const std::u16string& code);   // tool keys "TC9to14_...."

// Character and space cleaning ("Removing..." on lblDOHeader1to4).
int64_t remAllSpaces(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remExtraSpaces(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remLTSpaces(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remCharsOfSet(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells, const std::u16string& chars);
int64_t remNonPrintableChars(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);

// Cutting around a searched text ("Processing..." on lblTextCleanerHD). They read the searched
// text, start position, X and the replacement from frmMain themselves; cutAroundNthChars has
// checked start and X before they run.
int64_t remAllCharsBeforeNth(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remAllCharsAfterNth(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remXCharsBeforeNth(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remXCharsAfterNth(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remLeadingXChars(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
int64_t remTrailingXChars(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);

// text without each whole character that occurs in chars (exact, case-sensitive).
std::u16string stripChars(const std::u16string& text, const std::u16string& chars);

// Default user-defined set of the confirmation page.
inline constexpr const char16_t* kDefaultUserDefinedChars = u"[{#_!@#$\u20AC\u00A3%^&*)(=+.,/?\\|`~;:'<>-}]";

// Messages of the refused inputs of the cutting tools (shown before any cell is touched).
extern const char16_t* const kBadStartPosition;
extern const char16_t* const kBadNumberOfChars;

}  // namespace TextCleaner_Module
