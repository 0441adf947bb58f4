// The module's top: the one table of tools (each tool one row, from its ribbon id and menu tag
// to the worker YES runs), the family parts the shell and the dialogs reach, and their
// installation when the module loads. Only this folder includes the families.
#include <string>
#include <string_view>

#include "addin/tool_table.h"
#include "counttools/count_tool_module.h"
#include "counttools/public_count_methods.h"
#include "dataorganizer/data_organizer_module.h"
#include "dialogs/frm_alert.h"
#include "dialogs/help_windows.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "textcleaner/text_cleaner_module.h"

namespace {

using tv::AddinState;
using tv::Snapshot;
using tv::ToolPage;

// Workers that take no argument.
template <void (*Worker)()>
void plain(std::u16string_view) {
    Worker();
}

void changeCase(std::u16string_view code) { DataOrganizer_Module::changeCase(std::u16string(code)); }
void removeDuplicates(std::u16string_view all) { DuplicateCleaner_Module::removeDuplicateEntries(all == u"True"); }
void cleanCells(std::u16string_view code) { TextCleaner_Module::cleanSelectedCells(std::u16string(code)); }
void cutCells(std::u16string_view code) { TextCleaner_Module::cutAroundNthChars(std::u16string(code)); }
void dupPreventer(const std::u16string&) { showDupPreventer(); }
void countDuplicateEntries() { CountTool_Module::countEntries(false); }
void countUniqueEntries() { CountTool_Module::countEntries(true); }

// clang-format off
const tv::Tool kTools[] = {
    {u"btnCountActiveSheet_49", u"TLVN30_CT1", {u"CountTool_Module.callCountTool", CountTool_Module::callCountTool}, u"countActiveSheet", {&AddinState::countToolAction, u"CountTool1to3"}, ToolPage::Statistics, &CountTool_Module::kActiveSheetPage,
     {u"", u"", nullptr}, Snapshot::Taken, nullptr},
    {u"btnCountActiveWorkBook_50", u"TLVN30_CT2", {u"CountTool_Module.callCountTool", CountTool_Module::callCountTool}, u"countAllSheet", {&AddinState::countToolAction, u"CountTool1to3"}, ToolPage::Statistics, &CountTool_Module::kAllSheetsPage,
     {u"", u"", nullptr}, Snapshot::Taken, nullptr},
    {u"btnCountSelectedCells_51", u"TLVN30_CT3", {u"CountTool_Module.callCountTool", CountTool_Module::callCountTool}, u"countSelectedCells", {&AddinState::countToolAction, u"CountTool1to3"}, ToolPage::Statistics, &CountTool_Module::kSelectedCellsPage,
     {u"", u"", nullptr}, Snapshot::Taken, nullptr},
    {u"btnCountDup_52", u"TLVN30_CT4", {u"CountTool_Module.callCountEntries", CountTool_Module::callCountEntries}, u"countDuplicates", {&AddinState::countToolAction, u"CountTool4"}, ToolPage::EntryCount, &CountTool_Module::kDuplicatesPage,
     {u"", u"", nullptr}, Snapshot::Taken, countDuplicateEntries},
    {u"btnCountUnq_53", u"TLVN30_CT5", {u"CountTool_Module.callCountEntries", CountTool_Module::callCountEntries}, u"countUniques", {&AddinState::countToolAction, u"CountTool5"}, ToolPage::EntryCount, &CountTool_Module::kUniquesPage,
     {u"", u"", nullptr}, Snapshot::Taken, countUniqueEntries},
    {u"btnDelEmptyRows_34", u"TLVN30_DO1", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"removeRows", {&AddinState::dataOrganizerAction, u"DataOrganizer1"}, ToolPage::Confirmation, &DataOrganizer_Module::kRemoveRowsPage,
     {u"DataOrganizer_Module.removeEmptyRows", u"", plain<DataOrganizer_Module::removeEmptyRows>}, Snapshot::Taken, nullptr},
    {u"btnDelEmptyCols_35", u"TLVN30_DO2", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"removeCols", {&AddinState::dataOrganizerAction, u"DataOrganizer2"}, ToolPage::Confirmation, &DataOrganizer_Module::kRemoveColsPage,
     {u"DataOrganizer_Module.removeEmptyCols", u"", plain<DataOrganizer_Module::removeEmptyCols>}, Snapshot::Taken, nullptr},
    {u"btnDelEmptySheets_36", u"TLVN30_DO3", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"removeSheets", {&AddinState::dataOrganizerAction, u"DataOrganizer3"}, ToolPage::Confirmation, &DataOrganizer_Module::kRemoveSheetsPage,
     {u"DataOrganizer_Module.removeEmptySheets", u"", plain<DataOrganizer_Module::removeEmptySheets>}, Snapshot::None, nullptr},
    {u"btnDelAllObjects_61", u"TLVN30_DO4", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"removeObjects", {&AddinState::dataOrganizerAction, u"DataOrganizer4"}, ToolPage::Confirmation, &DataOrganizer_Module::kRemoveObjectsPage,
     {u"DataOrganizer_Module.removeAllObjects", u"", plain<DataOrganizer_Module::removeAllObjects>}, Snapshot::Taken, nullptr},
    {u"btnAllCaps_38", u"TLVN30_DO5", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"changeToUpperCase", {&AddinState::dataOrganizerAction, u"DO5to8_UC"}, ToolPage::Confirmation, &DataOrganizer_Module::kUpperCasePage,
     {u"DataOrganizer_Module.changeCase", u"UC", changeCase}, Snapshot::Taken, nullptr},
    {u"btnLowerCase_39", u"TLVN30_DO6", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"changeToLowerCase", {&AddinState::dataOrganizerAction, u"DO5to8_LC"}, ToolPage::Confirmation, &DataOrganizer_Module::kLowerCasePage,
     {u"DataOrganizer_Module.changeCase", u"LC", changeCase}, Snapshot::Taken, nullptr},
    {u"btnProperCase_40", u"TLVN30_DO7", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"changeToProperCase", {&AddinState::dataOrganizerAction, u"DO5to8_PC"}, ToolPage::Confirmation, &DataOrganizer_Module::kProperCasePage,
     {u"DataOrganizer_Module.changeCase", u"PC", changeCase}, Snapshot::Taken, nullptr},
    {u"btnSentenceCase_41", u"TLVN30_DO8", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"changeToSentenceCase", {&AddinState::dataOrganizerAction, u"DO5to8_SC"}, ToolPage::Confirmation, &DataOrganizer_Module::kSentenceCasePage,
     {u"DataOrganizer_Module.changeCase", u"SC", changeCase}, Snapshot::Taken, nullptr},
    {u"btnColorNthRows_42", u"TLVN30_DO9", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"colorNthRow", {&AddinState::dataOrganizerAction, u"DataOrganizer9"}, ToolPage::Confirmation, &DataOrganizer_Module::kColorNthRowPage,
     {u"DataOrganizer_Module.colorEveryNthRow", u"", plain<DataOrganizer_Module::colorEveryNthRow>}, Snapshot::Taken, nullptr},
    {u"btnColorDupRows_43", u"TLVN30_DO10", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"colorDuplicateRows", {&AddinState::dataOrganizerAction, u"DataOrganizer10"}, ToolPage::Confirmation, &DataOrganizer_Module::kColorDuplicatesPage,
     {u"DataOrganizer_Module.colorDupCells", u"", plain<DataOrganizer_Module::colorDupCells>}, Snapshot::Taken, nullptr},
    {u"btnColorUnqRows_44", u"TLVN30_DO11", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"colorUniqueRows", {&AddinState::dataOrganizerAction, u"DataOrganizer11"}, ToolPage::Confirmation, &DataOrganizer_Module::kColorUniquesPage,
     {u"DataOrganizer_Module.colorUnqCells", u"", plain<DataOrganizer_Module::colorUnqCells>}, Snapshot::Taken, nullptr},
    {u"btnColtoTab_45", u"TLVN30_DO12", {u"DataOrganizer_Module.callDataOrganizer", DataOrganizer_Module::callDataOrganizer}, u"transposeRowsToColumn", {&AddinState::dataOrganizerAction, u"DataOrganizer12"}, ToolPage::Confirmation, &DataOrganizer_Module::kTransposePage,
     {u"DataOrganizer_Module.transposeColToTable", u"", plain<DataOrganizer_Module::transposeColToTable>}, Snapshot::Taken, nullptr},
    {u"btnDelDupsKF_25", u"TLVN30_DC1", {u"DuplicateCleaner_Module.callDuplicateCleaner", DuplicateCleaner_Module::callDuplicateCleaner}, u"removeDuplicatesKeepFirst", {&AddinState::duplicateCleanerAction, u"DuplicateCleaner1"}, ToolPage::Confirmation, &DuplicateCleaner_Module::kKeepFirstPage,
     {u"DuplicateCleaner_Module.removeDuplicateEntries", u"False", removeDuplicates}, Snapshot::Taken, nullptr},
    {u"btnDelAllDups_26", u"TLVN30_DC2", {u"DuplicateCleaner_Module.callDuplicateCleaner", DuplicateCleaner_Module::callDuplicateCleaner}, u"removeDuplicatesAll", {&AddinState::duplicateCleanerAction, u"DuplicateCleaner2"}, ToolPage::Confirmation, &DuplicateCleaner_Module::kAllDuplicatesPage,
     {u"DuplicateCleaner_Module.removeDuplicateEntries", u"True", removeDuplicates}, Snapshot::Taken, nullptr},
    {u"btnDelDupsList_28", u"TLVN30_DC3", {u"DuplicateCleaner_Module.callDuplicateCleaner", DuplicateCleaner_Module::callDuplicateCleaner}, u"removeFrom2ndList", {&AddinState::duplicateCleanerAction, u"DuplicateCleaner3"}, ToolPage::Confirmation, &DuplicateCleaner_Module::kSecondListPage,
     {u"DuplicateCleaner_Module.removeEntriesOf2ndColumn", u"", plain<DuplicateCleaner_Module::removeEntriesOf2ndColumn>}, Snapshot::Taken, nullptr},
    {u"btnDelAllUnq_31", u"TLVN30_DC5", {u"DuplicateCleaner_Module.callDuplicateCleaner", DuplicateCleaner_Module::callDuplicateCleaner}, u"removeUniquesAll", {&AddinState::duplicateCleanerAction, u"DuplicateCleaner5"}, ToolPage::Confirmation, &DuplicateCleaner_Module::kUniquesPage,
     {u"DuplicateCleaner_Module.removeUniqueEntries", u"", plain<DuplicateCleaner_Module::removeUniqueEntries>}, Snapshot::Taken, nullptr},
    {u"btnDupPreventer_30", u"TLVN30_DC4", {u"frmDupPrev", dupPreventer}, u"", {nullptr, u""}, ToolPage::None, nullptr,
     {u"", u"", nullptr}, Snapshot::Taken, nullptr},
    {u"btnDelNumbers_07", u"TLVN30_TC1", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeNumbers", {&AddinState::textCleanerAction, u"TC1to8_RNUM"}, ToolPage::Confirmation, &TextCleaner_Module::kNumbersPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RNUM", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelAlphabets_08", u"TLVN30_TC2", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeAlphabets", {&AddinState::textCleanerAction, u"TC1to8_RALP"}, ToolPage::Confirmation, &TextCleaner_Module::kAlphabetsPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RALP", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelUserDefine_09", u"TLVN30_TC3", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeUD", {&AddinState::textCleanerAction, u"TC1to8_RUSD"}, ToolPage::Confirmation, &TextCleaner_Module::kUserDefinedPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RUSD", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelAllCaps_10", u"TLVN30_TC4", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeAllCaps", {&AddinState::textCleanerAction, u"TC1to8_RCAP"}, ToolPage::Confirmation, &TextCleaner_Module::kAllCapsPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RCAP", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelLowerCase_11", u"TLVN30_TC5", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeLowerCase", {&AddinState::textCleanerAction, u"TC1to8_RLOC"}, ToolPage::Confirmation, &TextCleaner_Module::kLowerCasePage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RLOC", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelAllSpaces_13", u"TLVN30_TC6", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeAllSpaces", {&AddinState::textCleanerAction, u"TC1to8_RALS"}, ToolPage::Confirmation, &TextCleaner_Module::kAllSpacesPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RALS", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelLTSpaces_14", u"TLVN30_TC7", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeLTSpaces", {&AddinState::textCleanerAction, u"TC1to8_RLTS"}, ToolPage::Confirmation, &TextCleaner_Module::kLTSpacesPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RLTS", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelExtraSpaces_15", u"TLVN30_TC8", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"removeExtraSpaces", {&AddinState::textCleanerAction, u"TC1to8_RAES"}, ToolPage::Confirmation, &TextCleaner_Module::kExtraSpacesPage,
     {u"TextCleaner_Module.cleanSelectedCells", u"RAES", cleanCells}, Snapshot::Taken, nullptr},
    {u"btnDelBeforeNth_17", u"TLVN30_TC9", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remAllCharsBeforeXChars", {&AddinState::textCleanerAction, u"TC9to14_RALC"}, ToolPage::NthCharacter, &TextCleaner_Module::kAllBeforePage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RALC", cutCells}, Snapshot::Taken, nullptr},
    {u"btnDelAfterNth_18", u"TLVN30_TC10", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remAllCharsAfterXChars", {&AddinState::textCleanerAction, u"TC9to14_RATC"}, ToolPage::NthCharacter, &TextCleaner_Module::kAllAfterPage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RATC", cutCells}, Snapshot::Taken, nullptr},
    {u"btnDelXchrBeforeNth_19", u"TLVN30_TC11", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remXCharsBeforeXChars", {&AddinState::textCleanerAction, u"TC9to14_RXLC"}, ToolPage::NthCharacter, &TextCleaner_Module::kXBeforePage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RXLC", cutCells}, Snapshot::Taken, nullptr},
    {u"btnDelXchrAfterNth_20", u"TLVN30_TC12", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remXCharsAfterXChars", {&AddinState::textCleanerAction, u"TC9to14_RXTC"}, ToolPage::NthCharacter, &TextCleaner_Module::kXAfterPage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RXTC", cutCells}, Snapshot::Taken, nullptr},
    {u"btnDelLeadingXchr_21", u"TLVN30_TC13", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remBeforeXChars", {&AddinState::textCleanerAction, u"TC9to14_RLXC"}, ToolPage::NthCharacter, &TextCleaner_Module::kLeadingXPage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RLXC", cutCells}, Snapshot::Taken, nullptr},
    {u"btnDelTrailingXchr_22", u"TLVN30_TC14", {u"TextCleaner_Module.callTextCleaner", TextCleaner_Module::callTextCleaner}, u"remAfterXChars", {&AddinState::textCleanerAction, u"TC9to14_RTXC"}, ToolPage::NthCharacter, &TextCleaner_Module::kTrailingXPage,
     {u"TextCleaner_Module.cutAroundNthChars", u"RTXC", cutCells}, Snapshot::Taken, nullptr},
};
// clang-format on

com::Variant callWordCount(com::Args&) {
    CountTool_PublicMethods::callWordCount();
    return com::Variant();
}
com::Variant wordCount(com::Args& a) { return CountTool_PublicMethods::WordCount(a); }
com::Variant lineCount(com::Args& a) { return CountTool_PublicMethods::LineCount(a); }

const tv::PublicMethod kMethods[] = {
    {u"callWordCount", callWordCount},
    {u"WordCount", wordCount},
    {u"LineCount", lineCount},
};

void alert(const std::u16string& message, bool modal, const std::u16string& heading) {
    auto f = frmAlert::get();
    if (!heading.empty()) f->lblMessageHeading->setCaption(heading);
    showAlert(message, modal);
}

[[maybe_unused]] const bool kInstalled = [] {
    tv::AddinParts parts;
    parts.tools = kTools;
    parts.methods = kMethods;
    parts.counts = {CountTool_Module::countStatsActiveSheet, CountTool_Module::countStatsAllSheets,
                    CountTool_Module::countStatsSelectedCells, CountTool_Module::countEntries};
    parts.windows = {alert, showAboutWindow, showFeedbackWindow};
    tv::installAddinParts(parts);
    return true;
}();

}  // namespace
