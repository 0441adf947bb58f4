/*
 * Builds the about window and drives it from two semicolon-separated resource texts, one with
 * names and one with descriptions. The constructor lays out the controls and connects their
 * events, and UserForm_Initialize then loads both texts and fills the list. The selected position
 * of the list is the only navigation state: Prev and Next just move it, and cmbListOfTools_Change
 * derives the description and the two buttons' enabled state from it. A click on the banner takes
 * a separate path, which checks the configured home page address before handing it to the shell.
 */
#include "dialogs/frm_wc.h"

#include "addin/settings_store.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/resources.h"
#include "platform/win/shell.h"

using forms::rgb;

namespace {

// The two texts are matched by position alone, so an entry added to or removed from one needs the
// same change at the same place in the other.
constexpr int kToolNamesResource = 104;
constexpr int kToolDescriptionsResource = 105;
constexpr long errResourceNotFound = 326;

// The resource's bytes two at a time as UTF-16 code units, nothing decoded: the mark and
// a final NUL stay in the text, and the window shows them as they are.
std::u16string resourceText(int id) {
    auto bytes = win::findResource(u"CUSTOM", id, win::kLangEnUs);
    // A missing resource is raised as an error rather than returned as empty text, which split
    // would turn into a list with one blank entry.
    if (!bytes)
        com::raiseError(errResourceNotFound,
                        u"Resource with identifier '" + com::fromUtf8(std::to_string(id)) + u"' not found");
    std::u16string text;
    // The low byte comes first: 0x41 0x00 gives 0x0041, and the mark's bytes 0xFF 0xFE give
    // 0xFEFF. The bound i + 1 drops an odd last byte, so 5 bytes give 2 units, and an empty
    // resource gives empty text.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        text.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    return text;
}

// Keeps empty pieces so that positions do not shift: "a;;b" gives "a", "" and "b". The result has
// at least one entry, even for empty text.
std::vector<std::u16string> split(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    for (auto at = text.find(u';'); at != std::u16string::npos; at = text.find(u';', start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The piece after the last separator. For "a;" start equals the text's length, where substr
    // still returns an empty string instead of throwing.
    out.push_back(text.substr(start));
    return out;
}

const forms::FontInfo kButtonFont{u"Verdana", 9, false, false};
const long kDarkRed = rgb(128, 0, 0);
const long kWhite = rgb(255, 255, 255);
const long kLightGrey = rgb(224, 224, 224);

}  // namespace

frmWC::frmWC() : Form(u"frmWC") {
    setCaption(u"About Tallyvane");
    setWidth(456.75);
    // Given in twentieths of a point, unlike the width: 5820 / 20 = 291.
    setHeight(5820);  // 291 points
    setBackColor(kWhite);

    Frame4 = add<forms::Frame>(u"Frame4");
    Frame4->place(3, 3, 450, 52.5);
    Frame4->onClick = [this] { Frame4_Click(); };

    Frame5 = add<forms::Frame>(u"Frame5");
    Frame5->place(124.5, 57, 328.5, 168);
    Frame5->setBackColor(rgb(152, 219, 228));

    Label1 = add<forms::Label>(u"Label1", Frame5);
    Label1->place(75, 1.5, 163.5, 15);
    Label1->setCaption(u"List of Utilities and Description");
    Label1->Font() = {u"Calibri", 11.25, true, false};
    Label1->setForeColor(rgb(0, 0, 128));

    cmbListOfTools = add<forms::ComboBox>(u"cmbListOfTools", Frame5);
    cmbListOfTools->place(6, 19.5, 315, 18);
    // Set before onChange is connected: cmbListOfTools_Change uses txtDesc, cmdPrev and cmdNext,
    // which are still null here.
    cmbListOfTools->setText(u"About Tallyvane");
    cmbListOfTools->onChange = [this] { cmbListOfTools_Change(); };

    txtDesc = add<forms::TextBox>(u"txtDesc", Frame5);
    txtDesc->place(4.5, 40.5, 316.5, 120);
    txtDesc->setMultiLine(true);
    txtDesc->setWordWrap(true);
    txtDesc->setForeColor(rgb(128, 128, 128));
    // Stays on show until an entry is selected for the first time, since opening the window
    // selects nothing.
    txtDesc->setText(
        u"Tallyvane is an useful addin for Excel to Count words, characters and duplicate entries in Excel. It is "
        u"fast & Reliable and you can save your precious time & Money.");

    Frame6 = add<forms::Frame>(u"Frame6");
    Frame6->place(3, 57, 120, 229.5);
    Frame6->setBackColor(kLightGrey);

    Image1 = add<forms::Image>(u"Image1", Frame6);
    Image1->place(3, 3, 111, 165);

    lblMainHeader = add<forms::Label>(u"lblMainHeader", Frame6);
    lblMainHeader->place(6, 172.5, 106.5, 54);
    lblMainHeader->setCaption(
        u"Tallyvane Utility for Excel counts the words, characters and duplicate entries of your workbooks.");
    lblMainHeader->Font() = {u"Calibri", 9.75, false, false};

    Frame7 = add<forms::Frame>(u"Frame7");
    Frame7->place(124.5, 226.5, 211.5, 60);
    Frame7->setBackColor(kLightGrey);

    Label2 = add<forms::Label>(u"Label2", Frame7);
    Label2->place(6, 4.5, 163.5, 15);
    Label2->setCaption(u"Version Info :");
    Label2->Font() = {u"Calibri", 11.25, true, false};
    Label2->setForeColor(kDarkRed);

    txtVersion = add<forms::TextBox>(u"txtVersion", Frame7);
    txtVersion->place(6, 18, 198, 34.5);
    txtVersion->setLocked(true);
    txtVersion->setMultiLine(true);

    Frame8 = add<forms::Frame>(u"Frame8");
    Frame8->place(337.5, 226.5, 115.5, 60);

    // Shared look of the three buttons. Left and top count from Frame8's corner, not the window's.
    auto button = [this](const char16_t* name, const char16_t* caption, double left, double top, double width,
                         double height) {
        auto b = add<forms::CommandButton>(name, Frame8);
        b->place(left, top, width, height);
        b->setCaption(caption);
        b->Font() = kButtonFont;
        b->setForeColor(kDarkRed);
        b->setBackColor(kWhite);
        return b;
    };
    cmdPrev = button(u"cmdPrev", u"<< Prev", 3, 4.5, 52.5, 24);
    // Matches the opening state, where nothing is selected; from then on cmbListOfTools_Change
    // decides.
    cmdPrev->setEnabled(false);
    cmdPrev->onClick = [this] { cmdPrev_Click(); };
    cmdNext = button(u"cmdNext", u"Next >>", 57, 4.5, 52.5, 24);
    cmdNext->onClick = [this] { cmdNext_Click(); };
    CommandButton3 = button(u"CommandButton3", u"Exit", 3, 34.5, 106.5, 19.5);
    CommandButton3->onClick = [this] { CommandButton3_Click(); };
}

void frmWC::UserForm_Initialize() {
    // Without its lists the window cannot open: the failure goes to the command.
    const auto names = split(resourceText(kToolNamesResource));
    // Both texts are read before the first entry is added, so a failure in either leaves the list
    // empty.
    toolDescriptions = split(resourceText(kToolDescriptionsResource));
    // Adds at most 25 names, or fewer if the text has fewer. Passing i as the position keeps each
    // name level with its description in toolDescriptions.
    for (long i = 0; i < 25 && i < static_cast<long>(names.size()); ++i)
        com::tryStep([&] { cmbListOfTools->AddItem(names[static_cast<std::size_t>(i)], i); });
    txtVersion->setText(std::u16string(kVersionLine) + u"\r\nCopyright (c) Tallyvane. All rights reserved.");
}

void frmWC::cmbListOfTools_Change() {
    const long at = cmbListOfTools->ListIndex();
    // Text typed into the list that names no entry selects nothing (-1): the description
    // stays as it was.
    if (at >= 0 && at < static_cast<long>(toolDescriptions.size()))
        txtDesc->setText(toolDescriptions[static_cast<std::size_t>(at)]);
    // From the first tool, Prev does not lead back to the family's own entry.
    cmdPrev->setEnabled(at > 1);
    // With 6 entries Next is off only at position 5; with nothing selected, -1 != 5 leaves it on.
    // In an empty list -1 equals 0 - 1, so it goes off.
    cmdNext->setEnabled(at != cmbListOfTools->ListCount() - 1);
}

// Only moves the selection; the description and buttons follow through cmbListOfTools_Change. With
// nothing selected, -1 + 1 selects entry 0.
void frmWC::cmdNext_Click() {
    const long at = cmbListOfTools->ListIndex();
    if (at != cmbListOfTools->ListCount() - 1) cmbListOfTools->setListIndex(at + 1);
}

void frmWC::cmdPrev_Click() {
    const long at = cmbListOfTools->ListIndex();
    // The button is enabled only from position 2 upwards, so the lowest step a click makes is from
    // 2 to 1.
    if (at >= 0) cmbListOfTools->setListIndex(at - 1);
}

void frmWC::CommandButton3_Click() { Unload(); }

// The address is read at each click, so a changed setting takes effect while the window is open.
void frmWC::Frame4_Click() { openWebPage(tv::settings::homePageAddress()); }

bool frmWC::openWebPage(const std::u16string& url) {
    // The check comes first because ShellExecuteW would also open files and start programs, not
    // just web pages.
    if (!win::isOpenableWebAddress(url)) return false;
    win::ShellExecuteW(hWnd(), u"Open", url.c_str(), u"", u"", win::kSwShowNormal);
    return true;
}
