// The ribbon definition, the XML of the dynamic menus and the ribbon's state callbacks.
#include <string>

#include "addin/connect.h"
#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/win/resources.h"

namespace {

// The lookup uses this number together with the type name CUSTOM and US English, so the resource
// in the module has to match on each of the three.
constexpr int kRibbonResource = 101;

// A dynamicMenu's getContent callback must return a whole menu element, so each builder below
// starts with this text and ends with kMenuClose.
constexpr char16_t kMenuOpen[] = u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" >";
constexpr char16_t kMenuClose[] = u"</menu>";

// Only the id tells these buttons apart: they share their callbacks, and the texts are found by
// the number in the id's last two characters. Both id and image enter the XML as they are, so
// neither may hold a quote, an ampersand or an angle bracket.
std::u16string button(const char16_t* id, const char16_t* image, bool hiddenByCheck = false) {
    std::u16string s = u"<button id=\"";
    s += id;
    s += u"\"";
    if (hiddenByCheck) s += u" getVisible=\"chkDupesUD\"";
    s += u" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" getSupertip=\"getSuperTip\""
         u" onAction=\"RibbonHandler\" imageMso=\"";
    s += image;
    s += u"\" />";
    return s;
}

// The id must end in the two digits of its title's entry: sepDO_33 gets entry 33, "Compact Data".
std::u16string titledSeparator(const char16_t* id) {
    return std::u16string(u"<menuSeparator id=\"") + id + u"\" getTitle=\"GetTitle\" />";
}

// No text is looked up here, so digits in the id have no effect: sepDO_43 can stand in one menu
// with btnColorDupRows_43.
std::u16string separator(const char16_t* id) { return std::u16string(u"<menuSeparator id=\"") + id + u"\" />"; }

// A language toggle: a fixed label, or its label from the table (then shown only where the
// table has the language, when checked).
std::u16string toggle(const char16_t* id, const char16_t* handler, bool checked, const char16_t* fixedLabel) {
    std::u16string s = u"<toggleButton id=\"";
    s += id;
    s += u"\" onAction=\"";
    s += handler;
    s += u"\" getPressed=\"chkPressed\" getImage=\"setDefImageOnButton\"";
    if (checked) s += u" getVisible=\"chkLangAvailableOrNot\"";
    // Ids such as btnFr end in no number and would get entry 0, "En", from the table, so they need
    // a fixed label. Those with a number, such as btnHi_62, pass null.
    if (fixedLabel) {
        s += u" label=\"";
        s += fixedLabel;
        s += u"\"";
    } else {
        s += u" getLabel=\"setDefaultLanguage\"";
    }
    s += u" />";
    return s;
}

}  // namespace

std::u16string Connect::GetCustomUI(const std::u16string& RibbonID) { return IRibbonExtensibility_GetCustomUI(RibbonID); }

// The ribbon id is ignored, so the host gets the same definition for whichever id it passes.
std::u16string Connect::IRibbonExtensibility_GetCustomUI(const std::u16string&) {
    auto bytes = win::findResource(u"CUSTOM", kRibbonResource, win::kLangEnUs);
    if (!bytes) com::raiseError(com::errFileNotFound, u"The ribbon definition is missing from the module");
    // ANSI text: one character per byte, the trailing NULs kept.
    std::u16string text;
    text.reserve(bytes->size());
    // Each byte is widened by itself, so a multi-byte UTF-8 sequence in the resource would come
    // out as several wrong characters.
    for (auto b : *bytes) text.push_back(static_cast<char16_t>(b));
    return text;
}

// Holding the host's ribbon object lets the add-in invalidate controls later, which makes the host
// ask their callbacks again.
void Connect::OnRibbonLoad(const com::ObjectPtr& ribbon) { tv::state().ribbon = ribbon; }

std::u16string Connect::GetWordCountContent() {
    return kMenuOpen + titledSeparator(u"sepWC_48") + button(u"btnCountActiveSheet_49", u"ViewFreezePanesGallery") +
           button(u"btnCountActiveWorkBook_50", u"PrintTitles") +
           button(u"btnCountSelectedCells_51", u"RecordsMoreRecordsMenu") + separator(u"wordCount2") +
           button(u"btnCountDup_52", u"TableStyleBandedRowsPowerPoint") +
           button(u"btnCountUnq_53", u"TableStyleRowHeaders") + kMenuClose;
}

std::u16string Connect::GetDataOrganizerContent() {
    // The number in an id is a text entry, not a position: btnDelAllObjects_61 follows entry 36
    // and is labelled "4.". The label numbers come from the table, so moving a button here does
    // not renumber it.
    return kMenuOpen + titledSeparator(u"sepDO_33") + button(u"btnDelEmptyRows_34", u"CellsDelete") +
           button(u"btnDelEmptyCols_35", u"TableColumnsDeleteExcel") +
           button(u"btnDelEmptySheets_36", u"SheetDelete") + separator(u"sepDO_100") +
           button(u"btnDelAllObjects_61", u"SheetDelete") + titledSeparator(u"sepDO_37") +
           button(u"btnAllCaps_38", u"TextAllCaps") + button(u"btnLowerCase_39", u"FormControlEditBox") +
           button(u"btnProperCase_40", u"FontsReplaceFonts") +
           button(u"btnSentenceCase_41", u"TextAlignLetterJustify") + separator(u"sepDO_43") +
           button(u"btnColorNthRows_42", u"ConditionalFormattingHighlightDuplicateValues") +
           button(u"btnColorDupRows_43", u"TableStyleBandedRowsPowerPoint") +
           button(u"btnColorUnqRows_44", u"TableStyleRowHeaders") + separator(u"dataOrg4") +
           button(u"btnColtoTab_45", u"FieldList") + kMenuClose;
}

std::u16string Connect::GetDuplicateCleanerContent() {
    // btnDelDupUD_29 is the one button with a visibility check. Its label and that of
    // btnDupPreventer_30 both begin with "4.", so the visible list counts on without a gap while
    // it is hidden.
    return kMenuOpen + titledSeparator(u"sepDC_24") + button(u"btnDelDupsKF_25", u"CellsDelete") +
           button(u"btnDelAllDups_26", u"SheetDelete") + titledSeparator(u"sepDC_27") +
           button(u"btnDelDupsList_28", u"TableColumnsDeleteExcel") +
           button(u"btnDelDupUD_29", u"TableColumnsDeleteExcel", true) +
           button(u"btnDupPreventer_30", u"ReviewProtectWorkbook") + separator(u"depDC_31") +
           button(u"btnDelAllUnq_31", u"RecordsDeleteRecord") +
           button(u"btnColorDupRows_43", u"TableStyleBandedRowsPowerPoint") +
           button(u"btnColorUnqRows_44", u"TableStyleRowHeaders") + kMenuClose;
}

std::u16string Connect::GetTextCleanerContent() {
    return kMenuOpen + titledSeparator(u"sepTC_12") + button(u"btnDelAllSpaces_13", u"Clear") +
           button(u"btnDelLTSpaces_14", u"ReviewCompareTwoVersions") +
           button(u"btnDelExtraSpaces_15", u"ClearFormatting") + kMenuClose;
}

std::u16string Connect::GetLanguageContent() {
    // English and Hindi skip the availability check and are shown whatever the table holds. The
    // last button is written out because it has its own handler, takes its picture from getImage
    // and has no tips.
    return kMenuOpen + toggle(u"btnEn", u"btnEn_Click", false, u"English") +
           toggle(u"btnHi_62", u"btnHi_Click", false, nullptr) + toggle(u"btnAr_63", u"btnAr_Click", true, nullptr) +
           toggle(u"btnRu_64", u"btnRu_Click", true, nullptr) + toggle(u"btnJa_65", u"btnJa_Click", true, nullptr) +
           toggle(u"btnKo_66", u"btnKo_Click", true, nullptr) + toggle(u"btnZs_67", u"btnZs_Click", true, nullptr) +
           toggle(u"btnFr", u"btnFr_Click", true, u"Fran\u00E7aise") +
           toggle(u"btnEs", u"btnEs_Click", true, u"Espa\u00F1ol") + toggle(u"btnIt", u"btnIt_Click", true, u"Italiano") +
           toggle(u"btnDe", u"btnDe_Click", true, u"Deutsch") + separator(u"menusep_68") +
           u"<button id=\"btnUpdateLanguageList_68\" onAction=\"btnUpdateLanguageList_Click\""
           u" getImage=\"setDefImageOnButton\" getLabel=\"setDefaultLanguage\" />" +
           kMenuClose;
}

// The user-defined duplicate remover has no tool behind it: its button never shows.
bool Connect::chkDupesUD(const std::u16string&) { return false; }
// The flag is read when the host asks. After a change the control must be invalidated, or the
// ribbon goes on showing the old state.
bool Connect::GetEnabledUndo(const std::u16string&) { return tv::state().undoEnabled; }
bool Connect::GetEnabledRedo(const std::u16string&) { return tv::state().redoEnabled; }
