#pragma once
// The case tools' text rules, apart from the cells they are applied to.
//
// Letters are told by their Unicode class and cased with the default locale's full mappings,
// so accented and non-Latin letters are letters like any other ("élan" becomes "Élan",
// "straße" upper-cased "STRASSE").
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/tool_run.h"
#include "platform/excel/excel.h"

namespace DataOrganizer_Module {

enum : short { kUpperCase = 1, kLowerCase = 2, kProperCase = 3 };

// 1: every letter upper case; 2: every letter lower case; 3: the first character of every
// word title-cased and the word's other letters lower-cased, words being separated by space,
// tab, line feed, vertical tab, form feed, carriage return or NUL (an apostrophe or a hyphen
// does not start a word: "o'neil" gives "O'neil"). Any other code: the text unchanged.
std::u16string convertCaseText(std::u16string_view text, short conversion);

// Sentence case: the first letter of the text, and the first letter after every "." or "?",
// title-cased; every other letter lower-cased; characters that are not letters stay.
std::u16string sentenceCaseText(std::u16string_view text);

// The per-cell workers of changeCase, inside its run, over the working range `rng` of `total` cells, with
// "Converting..." progress and STOP. Only text constants are cased; a cell is written only
// when its trimmed, cased text differs from what it holds. Return the cells walked (fewer
// than total after a STOP).
int64_t convertCaseCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& rng,
                         short conversion);
int64_t sentenceCaseCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& rng);

}  // namespace DataOrganizer_Module
