// The text cleaner's entry and its fourteen pages: tools 1-8 on the shortened confirmation
// page, tools 9-14 on the nth-character page, which covers it.
#include <string>

#include "addin/tool_table.h"
#include "dialogs/frm_main_pages.h"
#include "platform/com/error.h"
#include "textcleaner/text_cleaner_module.h"

namespace TextCleaner_Module {

using namespace tv::page;

namespace {

using tv::PageWrite;
using tv::PageWrites;
using F = frmMain;

// The selected cells' count. A selection that is no range of cells (a shape, a chart) ends
// the entry: the failure goes to the dispatcher and no dialog is shown.
PageWrites readSelectedCells(const frmMain&) { return tv::readSelectedCellCount(com::errNotSupported); }

// Tools 1-8: the example, help and question of a shortened confirmation page.
tv::PageLayout confirmationPage(std::u16string example, const char16_t* help, const char16_t* question,
                                std::span<const PageWrite> extra = {}) {
    return {tv::exampleConfirmationWrites(std::move(example), help, question, extra), readSelectedCells};
}

// The user-defined set and the non-printable switch below it.
const PageWrite kUserDefinedSet[] = {
    visible(&F::txtUserDefinedChars, true),
    visible(&F::CheckBox5, true),
};

// Tools 9-14: the mode controls as the entry sets them (a change runs changeCommands, whose
// enabling stays), then the entry's own prompt over the one changeCommands wrote.
tv::PageLayout nthCharacterPage(std::initializer_list<PageWrite> mode, const char16_t* prompt) {
    PageWrites writes(mode);
    writes.push_back(caption(&F::lblTextCleanerHD, prompt));
    writes.push_back(visible(&F::frmTextCleaner, true));
    return {std::move(writes)};
}

const PageWrite kClosing[] = {
    visible(&F::frmDataOrganizer, true),
    caption(&F::lblMainHeader, u"Tallyvane - Tallyvane"),
    visible(&F::frmDO1to4, true),
};
const tv::FamilyPage kCleanerPages{{}, kClosing};

}  // namespace

const tv::PageLayout kNumbersPage = confirmationPage(u"Example : \r\n'ZUBver5@39' >>>> 'ZUBver@'",
                                                     u"Press Yes Button to Remove Numeric from Selected Cells",
                                                     u"Do you want to Remove Numbers from Selected Cells ?");
const tv::PageLayout kAlphabetsPage = confirmationPage(u"Example : \r\n'ZUBver5@39' >>>> '5@39'",
                                                       u"Press Yes Button to Remove Alphabet from Selected Cells",
                                                       u"Do you want to Remove Alphabet from Selected Cells ?");
const tv::PageLayout kUserDefinedPage = confirmationPage(
    u"Enter Characters Below to Remove from Selected Cells:",
    u"Press Yes Button to Remove User Defined Chars from Selected Cells",
    u"Do you want to Remove User Defined Characters ?", kUserDefinedSet);
const tv::PageLayout kAllCapsPage = confirmationPage(
    u"Example : 'ZUBver5@39' >>> 'ver5@39'\r\nEnter Characters Below :",
    u"Press Yes Button to Remove All Caps Characters from Selected Cells", u"Do you want to Remove All Caps Characters ?");
const tv::PageLayout kLowerCasePage = confirmationPage(u"Example : 'ZUBver5@39' >>> 'ZUB5@39'",
                                                       u"Press Yes Button to Remove Lower Case Characters",
                                                       u"Do you want to Remove Lower Case Characters ?");
const tv::PageLayout kAllSpacesPage = confirmationPage(u"Example : '(  ZUB ver  5  @ 39   )' >>> '(ZUBver5@39)'",
                                                       u"Press Yes Button to Remove All Spaces from Selected Cells",
                                                       u"Do you want to Remove All Spaces from Selected Cells ?");
const tv::PageLayout kLTSpacesPage =
    confirmationPage(u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver  5  @  39)'",
                     u"Press Yes Button to Remove Leading Trailing Spaces",
                     u"Do you want to Remove Leading and Trailing Spaces ?");
const tv::PageLayout kExtraSpacesPage =
    confirmationPage(u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver 5 @ 39)'",
                     u"Press Yes Button to Remove All Extra Spaces", u"Do you want to Remove All Extra Spaces ?");

const tv::PageLayout kAllBeforePage = nthCharacterPage(
    {value(&F::optLeading, true), value(&F::chkAllChars, true)},
    u"Do you want to Remove/Replace all text before nth Character(s)");
const tv::PageLayout kAllAfterPage = nthCharacterPage(
    {value(&F::optTrailing, true), value(&F::chkAllChars, true)},
    u"Do you want to Remove/Replace all text after nth Character(s)");
const tv::PageLayout kXBeforePage = nthCharacterPage(
    {value(&F::optLeading, true), value(&F::chkAllChars, false)},
    u"Do you want to Remove/Replace X nos. of Character(s) before nth Character(s)");
const tv::PageLayout kXAfterPage = nthCharacterPage(
    {value(&F::optTrailing, true), value(&F::chkAllChars, false)},
    u"Do you want to Remove/Replace X nos. of Character(s) after nth Character(s)");
const tv::PageLayout kLeadingXPage = nthCharacterPage(
    {value(&F::optLeading, true), enabled(&F::chkAllChars, false), enabled(&F::txtNoOfChars, true),
     enabled(&F::txtStartPos, false), enabled(&F::Label53, true), enabled(&F::txtNthChars, false)},
    u"Do you want to Remove/Replace X nos. of Leading Character(s)");
const tv::PageLayout kTrailingXPage = nthCharacterPage(
    {value(&F::optTrailing, true), enabled(&F::txtNthChars, false), enabled(&F::chkAllChars, false),
     enabled(&F::txtNoOfChars, true), enabled(&F::txtStartPos, false), enabled(&F::Label53, true)},
    u"Do you want to Remove/Replace X nos. of Trailing Character(s)");

void callTextCleaner(const std::u16string& action) {
    // An action string it does not know opens nothing.
    if (const tv::Tool* tool = tv::toolOfEntry(callTextCleaner, action)) tv::showPage(kCleanerPages, tool);
}

}  // namespace TextCleaner_Module
