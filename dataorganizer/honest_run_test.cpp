// The case and colouring runs tell the truth: a write the host refuses or a read that fails is
// said, never reported as a converted or coloured selection; a sparse sheet is converted at
// once.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kProtected[] = u"The cell or chart that you are trying to change is on a protected sheet.";
constexpr char16_t kAppDefined[] = u"Application-defined or object-defined error";

// One tool's ribbon id and the start of its message; the host's own reason is appended before
// comparing.
struct Refused {
    const char16_t* tool;
    const char16_t* message;
};

TEST_F(OrganizerTest, CaseAndColoringSayWhatAProtectedSheetRefused) {
    const std::u16string why = kProtected;
    const std::vector<Refused> cases = {
        {u"btnAllCaps_38", u"Could not change 3 of 3 Cells: "},
        {u"btnLowerCase_39", u"Could not change 3 of 3 Cells: "},
        {u"btnProperCase_40", u"Could not change 3 of 3 Cells: "},
        {u"btnSentenceCase_41", u"Could not change 3 of 3 Cells: "},
        {u"btnColorNthRows_42", u"Could not color 2 of 2 Rows: "},
        {u"btnColorDupRows_43", u"Could not color 2 of 2 Cells: "},
        {u"btnColorUnqRows_44", u"Could not color 1 of 1 Cells: "},
    };
    // Each of the four case tools would change all three texts, hence 3 of 3. The repeated text
    // gives two duplicates and leaves one unique cell.
    column(u"A1", {"mixed Case", "UNIQUE one", "mixed Case"});
    const auto before = sheetContent();
    // Protection comes after the cells are filled, since it would refuse those writes too.
    engine->setProtected(ws(), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.tool));
        select(u"A1:A3");
        run(c.tool);
        EXPECT_EQ(message(), c.message + why);
        EXPECT_EQ(sheetContent(), before);
        // Unloading the alert keeps the next pass from reading this message as its own.
        frmAlert::unload();
    }
}

TEST_F(OrganizerTest, CaseAFailedReadChangesNothingAndIsNoEmptySheet) {
    column(u"A1", {"abc", "def"});
    const auto before = sheetContent();
    for (const char* member : {"WorksheetFunction.CountA", "Range.Value", "Range.Areas", "Application.Selection"}) {
        SCOPED_TRACE(member);
        select(u"A1:A2");
        const std::string m = member;
        // The fault is set from inside the dialog, just before YES, so it hits the run's reads and
        // not those made earlier.
        run(u"btnAllCaps_38", {forms::Action::Call([&] { engine->injectFault(nullptr, m, 1, com::errAppDefined, true); })});
        // Faults must be cleared before sheetContent() reads the cells again.
        engine->clearFaults();
        EXPECT_EQ(message(), std::u16string(u"Could not read the Cells: ") + kAppDefined + u"; nothing was changed.");
        EXPECT_EQ(sheetContent(), before);
        frmAlert::unload();
    }
}

TEST_F(OrganizerTest, CaseOfASparseSheetIsChangedAtOnce) {
    column(u"A1", {"first"});
    // With A1 and the last cell filled, the used range spans 1,048,576 rows by 16,384 columns,
    // over 17 billion cells. The run can finish only if it does not visit them one by one.
    ws()->Range(u"XFD1048576")->Value(com::Variant(std::u16string(u"last")));
    ws()->Cells()->Select();
    run(u"btnAllCaps_38");
    EXPECT_EQ(message(), u"All Selected Cells are Converted to UPPER CASE!");
    EXPECT_EQ(texts(u"A1"), std::vector<std::u16string>{u"FIRST"});
    EXPECT_EQ(texts(u"XFD1048576"), std::vector<std::u16string>{u"LAST"});
    EXPECT_EQ(frmMain::ifLoaded(), nullptr);
}

}  // namespace
