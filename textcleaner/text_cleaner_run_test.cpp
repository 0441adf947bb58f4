// The text cleaner's runs as the user makes them: a command dispatched, the page driven, YES
// pressed; then the cells, the message, the selection, the host's state and Undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/state.h"
#include "textcleaner/text_cleaner_module.h"
#include "textcleaner/text_cleaner_test_support.h"

namespace {

using namespace tvtest;
using forms::Action;
using Lines = std::vector<std::string>;

// One run of a tool on a column of inputs: the page's actions, the cells afterwards, the message.
struct RunRow {
    // Becomes the test's suffix through rowName, so GoogleTest needs it unique within its table
    // and made of letters and digits.
    const char* name;
    const char16_t* id;
    // Played on the open page before YES is pressed. An empty list runs the tool with the values
    // the page opens with.
    std::vector<Action> onPage;
    // One cell each from A1 down. Besides plain text the tables use a small notation: num:12.5 is
    // the number 12.5, a leading = makes a formula, #N/A an error, TRUE a boolean and the word
    // empty a blank cell.
    std::vector<std::u16string> inputs;
    // Text stands in single quotes, other contents are named by their kind, such as number 12.5 or
    // formula =1+2. A number that became text, or a formula that became a constant, therefore
    // fails the comparison.
    Lines expected;
    std::u16string message;
};

// Fixture shared by the tables of characters, user-defined sets, spaces and cuts. Each of them
// feeds its rows to the one TEST_P below, so a new case is a new row and needs no new test body.
class ToolRun : public TextCleanerTest, public ::testing::WithParamInterface<RunRow> {
protected:
    // Runs the row on A1 down, checks cells and message, then Undo gives the sheet back exactly.
    void check(const RunRow& row) {
        column(row.inputs);
        // Eight inputs give A1:A8: the selection ends with the last input, and sheetContent still
        // covers what lies outside it.
        ws()->Range(u"A1:A" + com::fromUtf8(std::to_string(row.inputs.size())))->Select();
        // Taken after the cells are filled, so Undo has to return to the inputs and not to a blank
        // sheet.
        const Lines before = sheetContent();
        EXPECT_EQ(runTool(row.id, row.onPage), row.message);
        EXPECT_EQ(readColumn(row.inputs.size()), row.expected);
        // Called once for the whole run: all the cells it wrote have to come back together.
        undo();
        EXPECT_EQ(sheetContent(), before) << "Undo did not restore the sheet";
    }
};

std::string rowName(const ::testing::TestParamInfo<RunRow>& info) { return info.param.name; }

TEST_P(ToolRun, CleansTheCellsAndUndoRestoresThem) { check(GetParam()); }

// ---------------------------------------------------------------- digits, letters, capitals, lower case

const std::vector<std::u16string> kMixed = {
    u"Abc12-dE3", u"\u00E9\u00C4\uFF15\uFF21\u0663", u"num:12.5", u"=1+2", u"#N/A", u"TRUE", u"empty", u"=\"x\"&\"1\"",
};

// The rows copy kMixed during static initialisation, which runs from top to bottom within a file,
// so the inputs must stay above the table. The tools work on a cell's value as text: =1+2 is 3 and
// ends empty once digits go, while Alphabets finds no letter in it and leaves the formula. TRUE is
// read as True, so Capitals leaves rue and LowerCase leaves T. The second input holds accented,
// full-width and Arabic-Indic characters, which all four tools keep: they take ASCII digits and
// letters alone.
const RunRow kCharacterRuns[] = {
    {"Numbers", kNumbers, {}, kMixed,
     {"'Abc-dE'", "'\u00E9\u00C4\uFF15\uFF21\u0663'", "'.'", "empty", "#N/A", "bool True", "empty", "'x'"},
     u"All Numbers Removed from Selected Cells!"},
    {"Alphabets", kAlphabets, {}, kMixed,
     {"'12-3'", "'\u00E9\u00C4\uFF15\uFF21\u0663'", "number 12.5", "formula =1+2", "#N/A", "empty", "empty", "'1'"},
     u"All Alphabet Removed from Selected Cells!"},
    {"Capitals", kCaps, {}, kMixed,
     {"'bc12-d3'", "'\u00E9\u00C4\uFF15\uFF21\u0663'", "number 12.5", "formula =1+2", "#N/A", "'rue'", "empty",
      "formula =\"x\"&\"1\""},
     u"All UPPER CASE Characters Removed from Selected Cells!"},
    {"LowerCase", kLower, {}, kMixed,
     {"'A12-E3'", "'\u00E9\u00C4\uFF15\uFF21\u0663'", "number 12.5", "formula =1+2", "#N/A", "'T'", "empty", "'1'"},
     u"All lower case Characters Removed from Selected Cells!"},
};
INSTANTIATE_TEST_SUITE_P(Characters, ToolRun, ::testing::ValuesIn(kCharacterRuns), rowName);

// ---------------------------------------------------------------- user-defined set, non-printable characters

const std::vector<std::u16string> kSymbols = {
    u"a[b]c{d}#e\u20AC\u00A3\\`f", u"x\ty\u0001z[1]", u"plain", u"=\"a;\"&\"b\"", u"num:7",
};

// The formula shows when a cell is rewritten. Its value is a;b, so the default set leaves the text
// ab and the typed set ai leaves ;b, but a set that matches nothing keeps the formula. The default
// set has no tab or control character, so x, tab, y, U+0001, z[1] loses just its brackets. With
// CheckBox5 ticked the typed set is ignored: plain keeps its a and i, and the tab and U+0001 go
// instead.
const RunRow kUserDefinedRuns[] = {
    {"DefaultSet", kUserDefined, {}, kSymbols, {"'abcdef'", "'x\ty\u0001z1'", "'plain'", "'ab'", "number 7"},
     u"All User Defined Characters Removed from Selected Cells!"},
    {"TypedSet", kUserDefined, {typeIn(u"txtUserDefinedChars", u"ai")}, kSymbols,
     {"'[b]c{d}#e\u20AC\u00A3\\`f'", "'x\ty\u0001z[1]'", "'pln'", "';b'", "number 7"},
     u"All User Defined Characters Removed from Selected Cells!"},
    // Nothing to remove: no cell is rewritten, the formula stays a formula.
    {"EmptySet", kUserDefined, {typeIn(u"txtUserDefinedChars", u"")}, kSymbols,
     {"'a[b]c{d}#e\u20AC\u00A3\\`f'", "'x\ty\u0001z[1]'", "'plain'", "formula =\"a;\"&\"b\"", "number 7"},
     u"All User Defined Characters Removed from Selected Cells!"},
    {"NonPrintable", kUserDefined, {typeIn(u"txtUserDefinedChars", u"ai"), tick(u"CheckBox5", true)}, kSymbols,
     {"'a[b]c{d}#e\u20AC\u00A3\\`f'", "'xyz[1]'", "'plain'", "formula =\"a;\"&\"b\"", "number 7"},
     u"All User Defined Characters Removed from Selected Cells!"},
};
INSTANTIATE_TEST_SUITE_P(UserDefined, ToolRun, ::testing::ValuesIn(kUserDefinedRuns), rowName);

// ---------------------------------------------------------------- spaces

const std::vector<std::u16string> kSpaced = {
    u"  ab   cd ", u"\tab\t", u"\u00A0a  b\u00A0", u"   ", u"tidy", u"num:5", u"(  ZUB ver  5  @  39   )",
};

// A space here is U+0020 alone: tabs and no-break spaces stay, and a no-break space at an end also
// counts as the end of the text. ExtraSpaces trims both ends and shrinks inner runs to one space,
// so two spaces, ab, three spaces, cd and a space become ab cd. LeadingTrailing keeps the inner
// three. A cell of spaces alone ends empty.
const RunRow kSpaceRuns[] = {
    {"AllSpaces", kAllSpaces, {}, kSpaced,
     {"'abcd'", "'\tab\t'", "'\u00A0ab\u00A0'", "empty", "'tidy'", "number 5", "'(ZUBver5@39)'"},
     u"All Spaces Removed from Selected Cells!"},
    {"LeadingTrailing", kLTSpaces, {}, kSpaced,
     {"'ab   cd'", "'\tab\t'", "'\u00A0a  b\u00A0'", "empty", "'tidy'", "number 5", "'(  ZUB ver  5  @  39   )'"},
     u"All Leading and Trailing Spaces Removed from Selected Cells!"},
    {"ExtraSpaces", kExtraSpaces, {}, kSpaced,
     {"'ab cd'", "'\tab\t'", "'\u00A0a b\u00A0'", "empty", "'tidy'", "number 5", "'( ZUB ver 5 @ 39 )'"},
     u"All Extra Spaces Removed from Selected Cells!"},
};
INSTANTIATE_TEST_SUITE_P(Spaces, ToolRun, ::testing::ValuesIn(kSpaceRuns), rowName);

// ---------------------------------------------------------------- cutting around ":"

const std::vector<std::u16string> kColons = {
    u"Name:Ann:Lee", u"ab:ab", u"xx-xx:", u"12:345", u"no colon", u"=\":\"&\"b\"", u"=1+2", u"#N/A", u":lead",
};

// The match itself stays, and a cell with nothing to cut gets no replacement: :lead stays :lead
// when the text before is replaced with X. From start position 4, a:b:c matches its second colon
// and loses all of a:b, while the colon of ab: at position 3 is missed. The two X tools differ
// near the ends: X = 6 leaves xx-xx: alone because only five characters precede the colon, but X =
// 10 after the colon of 12:345 takes the three that exist.
const RunRow kCutRuns[] = {
    {"AllBeforeRemoved", kAllBefore, {tick(u"chkReplaceChars", false)}, kColons,
     {"':Ann:Lee'", "':ab'", "':'", "':345'", "'no colon'", "formula =\":\"&\"b\"", "formula =1+2", "#N/A", "':lead'"},
     u"All text before ':' has been removed from Cells"},
    {"AllBeforeReplaced", kAllBefore, {typeIn(u"txtReplaceChars", u"X")}, kColons,
     {"'X:Ann:Lee'", "'X:ab'", "'X:'", "'X:345'", "'no colon'", "formula =\":\"&\"b\"", "formula =1+2", "#N/A",
      "':lead'"},
     u"All text before ':' has been replaced with 'X'"},
    {"AllAfterRemoved", kAllAfter, {tick(u"chkReplaceChars", false)}, kColons,
     {"'Name:'", "'ab:'", "'xx-xx:'", "'12:'", "'no colon'", "':'", "formula =1+2", "#N/A", "':'"},
     u"All text after ':' has been removed from Cells"},
    {"AllAfterReplaced", kAllAfter, {typeIn(u"txtReplaceChars", u"X")}, kColons,
     {"'Name:X'", "'ab:X'", "'xx-xx:'", "'12:X'", "'no colon'", "':X'", "formula =1+2", "#N/A", "':X'"},
     u"All text after ':' has been replaced with 'X'"},
    {"AllBeforeFromStart4", kAllBefore,
     {tick(u"chkReplaceChars", false), typeIn(u"txtStartPos", u"4")}, {u"a:b:c", u"Name:Ann:Lee", u"ab:"},
     {"':c'", "':Ann:Lee'", "'ab:'"}, u"All text before ':' has been removed from Cells"},
    {"XBefore2", kXBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2")}, kColons,
     {"'Na:Ann:Lee'", "':ab'", "'xx-:'", "':345'", "'no colon'", "formula =\":\"&\"b\"", "formula =1+2", "#N/A",
      "':lead'"},
     u"2 characters before ':' has been removed from Cells"},
    {"XBefore6", kXBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"6")},
     {u"xx-xx:", u"abcdefg:h"}, {"'xx-xx:'", "'a:h'"}, u"6 characters before ':' has been removed from Cells"},
    {"XAfter2", kXAfter, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2")}, kColons,
     {"'Name:n:Lee'", "'ab:'", "'xx-xx:'", "'12:5'", "'no colon'", "':'", "formula =1+2", "#N/A", "':ad'"},
     u"2 characters after ':' has been removed from Cells"},
    {"XAfter10Replaced", kXAfter, {typeIn(u"txtReplaceChars", u"#"), typeIn(u"txtNoOfChars", u"10")},
     {u"12:345", u"xx-xx:"}, {"'12:#'", "'xx-xx:'"}, u"10 characters after ':' has been replaced with '#'"},
    {"CaseSensitiveSearch", kAllAfter, {tick(u"chkReplaceChars", false), typeIn(u"txtNthChars", u"ab")},
     {u"xAByz", u"xabyz"}, {"'xAByz'", "'xab'"}, u"All text after 'ab' has been removed from Cells"},
    {"Leading3", kLeading, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"3")},
     {u"ABCDE", u"AB", u"num:12345", u"=1+2"}, {"'DE'", "empty", "'45'", "empty"},
     u"3 Leading Characters has been removed"},
    {"Trailing3", kTrailing, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"3")},
     {u"ABCDE", u"AB"}, {"'AB'", "empty"}, u"3 Trailing Characters has been removed"},
    {"Trailing2", kTrailing, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2")}, {u"abcab"},
     {"'abc'"}, u"2 Trailing Characters has been removed"},
    {"Leading9Replaced", kLeading, {typeIn(u"txtNoOfChars", u"9")}, {u"ABCDE"}, {"'Mobile'"},
     u"9 Leading Characters has been replaced"},
    {"TrailingSwitchedFromLeading", kLeading,
     {tick(u"chkReplaceChars", false), pick(u"optTrailing"), typeIn(u"txtNoOfChars", u"2")}, {u"ABCDE"}, {"'ABC'"},
     u"2 Trailing Characters has been removed"},
};
// Rows that type no search text rely on the page opening with a colon, and Leading9Replaced relies
// on its opening replacement, Mobile. TrailingSwitchedFromLeading shows that the option picked on
// the page decides the cut, not the command that opened it. Leading3 turns the number 12345 into
// the text 45.
INSTANTIATE_TEST_SUITE_P(Cutting, ToolRun, ::testing::ValuesIn(kCutRuns), rowName);

// ---------------------------------------------------------------- the rest of the frame

TEST_F(TextCleanerTest, AllTextAfterTheMatchGoesHoweverLong) {
    // A cell may hold 32,767 characters: nothing of the tail may stay behind.
    cell(u"A1")->Value(com::Variant(u"key:" + std::u16string(20000, u'z')));
    cell(u"A1")->Select();
    EXPECT_EQ(runTool(kAllAfter, {tick(u"chkReplaceChars", false)}), u"All text after ':' has been removed from Cells");
    EXPECT_EQ(describe(cell(u"A1")), "'key:'");
}

TEST_F(TextCleanerTest, MessagesShowTheFirst25CharactersOfSearchAndReplacement) {
    // 30 and 31 characters, both beyond the 25 that the message shows.
    const std::u16string search(30, u's'), repl = u"0123456789012345678901234567890";
    cell(u"A1")->Value(com::Variant(u"a" + search + u"b"));
    cell(u"A1")->Select();
    EXPECT_EQ(runTool(kAllBefore, {typeIn(u"txtNthChars", search), typeIn(u"txtReplaceChars", repl)}),
              u"All text before '" + search.substr(0, 25) + u"' has been replaced with '" + repl.substr(0, 25) + u"'");
    // Only the message is shortened: the a before the match gives way to all 31 characters of the
    // replacement.
    EXPECT_EQ(describe(cell(u"A1")), "'" + com::toUtf8(repl + search) + "b'");
}

// One bad entry: text is typed into box on the page of tool id, and message is the alert it must
// raise. The other boxes keep their opening values, so the alert can be traced to this one.
struct Refusal {
    const char16_t* id;
    const char16_t* box;
    const char16_t* text;
    const char16_t* message;
};

class RefusedInput : public TextCleanerTest, public ::testing::WithParamInterface<Refusal> {};

// The steps are queued first and run inside dispatchId, which returns once the page is closed. The
// lambdas write to locals by reference, so those have to be declared before the queueing and
// outlive the dispatch.
TEST_P(RefusedInput, IsReportedBeforeAnyCellAndTheDialogStaysOpen) {
    const Refusal& r = GetParam();
    column({u"Name:Ann:Lee", u"=\"a:\"&\"b\""});
    ws()->Range(u"A1:A2")->Select();
    std::string selectionAfterAlert;
    const Lines before = sheetContent();
    std::u16string shown;
    user.then(typeIn(r.box, r.text));
    user.click(u"frmMain", u"cmdYes");
    // The alert opens on top of frmMain, which must still be loaded then. Clicking CommandButton1
    // dismisses it and lets the script go on with the page.
    user.onModalTurnOf(u"frmAlert", Action::Call([&] {
        shown = frmAlert::get()->lblMessage->Caption();
        EXPECT_TRUE(frmMain::loaded());
        forms::click(*frmAlert::get()->CommandButton1);
    }));
    user.then(Action::Call([&] {
        // Back on the page: YES can be pressed again.
        EXPECT_TRUE(frmMain::get()->cmdYes->isUsable());
        // CommandButton9 is the STOP button of the cutting tools. It has to be hidden again, since
        // no run is under way.
        EXPECT_FALSE(frmMain::get()->CommandButton9->Visible());
        // Selection may be something other than cells. The cast then gives null, and the empty
        // address fails the comparison below.
        auto sel = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
        selectionAfterAlert = sel ? com::toUtf8(sel->Address()) : "";
    }));
    // Leaves the page without a run, so that the dispatch can end.
    user.click(u"frmMain", u"cmdNo");
    dispatchId(r.id);
    EXPECT_EQ(shown, r.message);
    EXPECT_EQ(selectionAfterAlert, "$A$1:$A$2");  // a second YES works on the same cells
    EXPECT_EQ(sheetContent(), before);
    // Without this a step that was never reached, and the checks inside it, would go unnoticed.
    EXPECT_EQ(user.pendingActions(), 0u);
    EXPECT_EQ(engine->application()->Calculation(), excel::xlCalculationAutomatic);
}

// Covers words, zero, negative numbers and an empty box. Start position is tried on three tools
// that search, X on tools that take a number of characters, including both ends of the text.
const Refusal kRefusals[] = {
    {kAllBefore, u"txtStartPos", u"abc", TextCleaner_Module::kBadStartPosition},
    {kAllAfter, u"txtStartPos", u"0", TextCleaner_Module::kBadStartPosition},
    {kXBefore, u"txtStartPos", u"-2", TextCleaner_Module::kBadStartPosition},
    {kXAfter, u"txtNoOfChars", u"", TextCleaner_Module::kBadNumberOfChars},
    {kXBefore, u"txtNoOfChars", u"0", TextCleaner_Module::kBadNumberOfChars},
    {kLeading, u"txtNoOfChars", u"abc", TextCleaner_Module::kBadNumberOfChars},
    {kTrailing, u"txtNoOfChars", u"-1", TextCleaner_Module::kBadNumberOfChars},
};
INSTANTIATE_TEST_SUITE_P(StartAndX, RefusedInput, ::testing::ValuesIn(kRefusals));

TEST_F(TextCleanerTest, HalvesOfXGoToTheEvenNeighbour) {
    cell(u"A1")->Value(com::Variant(u"ABCDE"));
    cell(u"A1")->Select();
    // 2.5 becomes 2, which leaves CDE; rounding up to 3 would leave DE.
    runTool(kLeading, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2.5")});
    EXPECT_EQ(describe(cell(u"A1")), "'CDE'");
}

TEST_F(TextCleanerTest, EmptySheetAndEmptySelectionAreReportedAndRestoreTheActiveCell) {
    // Empty sheet, for both families.
    ws()->Range(u"B2:C3")->Select();
    EXPECT_EQ(runTool(kNumbers), u"Active Sheet is totally Empty!");
    EXPECT_EQ(runTool(kAllBefore), u"Active Sheet is totally Empty!");
    // B2 is the active cell of B2:C3, and just that cell is asked for after the run.
    EXPECT_EQ(engine->application()->ActiveCell()->Address(), u"$B$2");

    // A selection wholly outside the used range.
    cell(u"A1")->Value(com::Variant(u"a1"));
    // The used range is A1 alone here, so cutting the selection to it leaves no cell.
    ws()->Range(u"D4:E5")->Select();
    EXPECT_EQ(runTool(kLower), u"Selection is Empty!");
    EXPECT_EQ(runTool(kTrailing), u"Selection is Empty!");
    EXPECT_EQ(describe(cell(u"A1")), "'a1'");

    // Inside the used range but without values.
    cell(u"C3")->Value(com::Variant(u"c3"));
    // With A1 and C3 filled the used range is A1:C3. B1:B3 lies inside it, so this reaches the
    // check for values and not the one for the range.
    ws()->Range(u"B1:B3")->Select();
    EXPECT_EQ(runTool(kAllSpaces), u"Selection is Empty!");
    EXPECT_EQ(engine->application()->ActiveCell()->Address(), u"$B$1");
    // A run that ends early must resume the host just as a complete one does.
    EXPECT_EQ(engine->application()->ScreenUpdating(), true);
    EXPECT_EQ(engine->application()->EnableEvents(), true);
}

TEST_F(TextCleanerTest, FormulaWithAnEmptyValueIsSkippedByBothFamilies) {
    // An empty text is no value to clean: the formula stays, the cell next to it is cleaned.
    for (const char16_t* id : {kNumbers, kAllSpaces, kLeading}) {
        SCOPED_TRACE(com::toUtf8(id));
        // Filled again on each pass, because the tool before has changed A2.
        column({u"=\"\"", u"a1 b2"});
        ws()->Range(u"A1:A2")->Select();
        runTool(id, {});
        EXPECT_EQ(describe(cell(u"A1")), "formula =\"\"");
        // Each tool leaves a different text, so it is enough that the cell changed.
        EXPECT_NE(describe(cell(u"A2")), "'a1 b2'");
    }
}

TEST_F(TextCleanerTest, SelectedShapeUnderACuttingToolIsAnEmptySelection) {
    // The nth-character page reads no selection on entry; YES's check finds no cells.
    cell(u"A1")->Value(com::Variant(u"a:b"));
    // B2 stays the active cell while the shape is selected, which is how the run can find its way
    // back to it.
    cell(u"B2")->Select();
    auto shape = engine->addShape(ws(), excel::ShapeSpec{u"Box 1", excel::msoTextBox, u"t", true, {}});
    engine->selectShape(shape);
    EXPECT_EQ(runTool(kAllAfter), u"Selection is Empty!");
    EXPECT_EQ(describe(cell(u"A1")), "'a:b'");
    // A null here would mean that the selection is still the shape.
    auto sel = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->Address(), u"$B$2");
}

TEST_F(TextCleanerTest, ChartSheetCountsAsEmpty) {
    cell(u"A1")->Value(com::Variant(u"a1"));
    auto chart = engine->addChartSheet(engine->application()->ActiveWorkbook(), u"Chart1");
    chart->Activate();
    // The cutting page reads no selection on entry: YES's worker finds no worksheet to clean.
    EXPECT_EQ(runTool(kAllBefore), u"Active Sheet is totally Empty!");
    // The confirmation page needs the selected cells' count, which a chart sheet has not.
    try {
        // Passes whether the dispatch throws or returns; what counts is that no page stays loaded.
        dispatchId(kNumbers);
    } catch (const com::Error&) {
    }
    EXPECT_FALSE(frmMain::loaded());
}

TEST_F(TextCleanerTest, ProgressShowsEachPercentageWithHalvesToEven) {
    std::vector<std::u16string> inputs;
    for (int i = 1; i <= 8; ++i) inputs.push_back(u"a" + com::fromUtf8(std::to_string(i)));
    column(inputs);
    ws()->Range(u"A1:A8")->Select();
    // Records captions only while the form is shown, so text set during the layout of the page is
    // left out.
    struct Progress : forms::Observer {
        std::vector<std::string> seen;
        void captionChanged(const forms::Control& c, const std::u16string&) override {
            if (c.Name() == u"lblDOHeader1to4" && c.form().isShown()) seen.push_back(com::toUtf8(c.Caption()));
        }
    } progress;
    forms::addObserver(&progress);
    runTool(kNumbers);
    // progress is a local object, so it has to be taken off the observers before the test ends.
    forms::removeObserver(&progress);
    // One cell in eight is 12.5 %, shown as 12, and three are 37.5 %, shown as 38: halves go to
    // the even neighbour. The exact list also proves one caption change for each cell.
    EXPECT_EQ(progress.seen, (Lines{"Removing...12 %", "Removing...25 %", "Removing...38 %", "Removing...50 %",
                                    "Removing...62 %", "Removing...75 %", "Removing...88 %", "Removing...100 %"}));
    EXPECT_EQ(readColumn(8), Lines(8, "'a'"));
}

struct StopRow {
    const char16_t* id;
    const char16_t* stopButton;
    const char16_t* label;
    const char* word;
    std::vector<Action> onPage;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    std::string (*cleaned)(int i);  // cell i after the tool
};

class StopAtThirdYield : public TextCleanerTest, public ::testing::WithParamInterface<StopRow> {};

// The third yield follows the caption 38 %, three of eight. The run still cleans the fourth cell
// before it notices STOP, and ends without writing 50 %. That is why four cells are expected as
// cleaned while the last caption belongs to the third.
TEST_P(StopAtThirdYield, LeavesTheRestUntouchedAndSaysSo) {
    const StopRow& row = GetParam();
    std::vector<std::u16string> inputs;
    for (int i = 1; i <= 8; ++i) inputs.push_back(u"ab:" + com::fromUtf8(std::to_string(i)));
    column(inputs);
    ws()->Range(u"A1:A8")->Select();
    const Lines before = sheetContent();
    std::string last;
    struct Progress : forms::Observer {
        std::u16string label;
        std::string* last;
        void captionChanged(const forms::Control& c, const std::u16string&) override {
            // Overwritten at each change, so the caption that was up when the run ended remains.
            if (c.Name() == label && c.form().isShown()) *last = com::toUtf8(c.Caption());
        }
    } progress;
    progress.label = row.label;
    progress.last = &last;
    forms::addObserver(&progress);
    for (const auto& a : row.onPage) user.then(a);
    user.then(Action::Call([&] {
        // STOP is pressed during the yield after the third cell.
        user.atDoEvents(3, Action::Click(u"frmMain", row.stopButton));
        forms::click(*frmMain::get()->cmdYes);
    }));
    dispatchId(row.id);
    forms::removeObserver(&progress);
    EXPECT_EQ(takeAlert(), u"Stopped after 4 of 8 Cells; the other Cells are unchanged.");
    EXPECT_EQ(last, std::string(row.word) + "38 %");
    Lines expected;
    for (int i = 1; i <= 4; ++i) expected.push_back(row.cleaned(i));
    for (int i = 5; i <= 8; ++i) expected.push_back("'ab:" + std::to_string(i) + "'");
    EXPECT_EQ(readColumn(8), expected);
    // Only the two together fail: the flag may stay set once frmMain is gone.
    EXPECT_FALSE(tv::state().stopRequested && frmMain::loaded());
    // A stopped run can be undone too: the four cells already written return to their inputs.
    undo();
    EXPECT_EQ(sheetContent(), before);
}

// From ab:5 the first tool would leave :5 and the second ab:. The test names go by position, so
// swapping the two rows would put each name on the other tool.
INSTANTIATE_TEST_SUITE_P(
    BothFamilies, StopAtThirdYield,
    ::testing::Values(StopRow{kAlphabets, u"cmdDO1to4Stop", u"lblDOHeader1to4", "Removing...", {},
                              [](int i) { return "':" + std::to_string(i) + "'"; }},
                      StopRow{kAllAfter, u"CommandButton9", u"lblTextCleanerHD", "Processing...",
                              {tick(u"chkReplaceChars", false)}, [](int) { return std::string("'ab:'"); }}),
    [](const ::testing::TestParamInfo<StopRow>& p) { return p.index == 0 ? "Removing" : "Cutting"; });

TEST_F(TextCleanerTest, TwoAreasAreBothCleanedAndTheActiveCellIsSelectedAfterwards) {
    // Each value holds its own address: x1A1 without digits is xA, so a text written to the wrong
    // cell would show.
    for (auto a : {u"A1", u"A2", u"C1", u"C2", u"B1"}) cell(a)->Value(com::Variant(u"x1" + std::u16string(a)));
    ws()->Range(u"A1:A2,C1:C2")->Select();
    // Activating a cell inside the selection keeps both areas selected but moves the active cell
    // away from A1. The last check can then tell it from the first cell.
    cell(u"C2")->Activate();
    user.then(Action::Call([&] { EXPECT_EQ(frmMain::get()->lblDOSelCells->Caption(), u"4"); }));
    EXPECT_EQ(runTool(kNumbers), u"All Numbers Removed from Selected Cells!");
    EXPECT_EQ(describe(cell(u"A1")), "'xA'");
    EXPECT_EQ(describe(cell(u"C2")), "'xC'");
    EXPECT_EQ(describe(cell(u"B1")), "'x1B1'");  // between the areas: untouched
    auto sel = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->Address(), u"$C$2");
}

TEST_F(TextCleanerTest, WholeColumnSelectionWalksOnlyTheUsedRangeAndResumesTheHost) {
    cell(u"B3")->Value(com::Variant(u"  b  "));
    cell(u"B7")->Value(com::Variant(u"c"));
    ws()->Range(u"B:B")->Select();
    // Both settings start away from what the end of the test expects. The run leaves calculation
    // automatic and ReplaceText on whatever it found, so the checks cannot pass merely because
    // nothing was touched.
    engine->application()->Calculation(excel::xlCalculationManual);
    engine->application()->AutoCorrect()->ReplaceText(false);
    // The counter is not reset for a test, so the yields of this run are taken as a difference.
    long long turns = forms::doEventsTurn();
    user.then(Action::Call([&] { forms::click(*frmMain::get()->cmdYes); }));
    dispatchId(kLTSpaces);
    // One yield for each visited cell, with the blank B4 to B6 included; the rest of the column is
    // never walked.
    EXPECT_EQ(forms::doEventsTurn() - turns, 5);  // B3:B7
    EXPECT_EQ(takeAlert(), u"All Leading and Trailing Spaces Removed from Selected Cells!");
    EXPECT_EQ(describe(cell(u"B3")), "'b'");
    auto xl = engine->application();
    EXPECT_EQ(xl->Calculation(), excel::xlCalculationAutomatic);
    EXPECT_TRUE(xl->AutoCorrect()->ReplaceText());
    EXPECT_TRUE(xl->ScreenUpdating());
    EXPECT_TRUE(xl->DisplayAlerts());
    EXPECT_EQ(xl->EnableCancelKey(), excel::xlErrorHandler);
}

// A refused write does not end the run: both cells are tried and counted, and the message joins
// that count to the host's own reason. frmMain is unloaded as after a normal run.
TEST_F(TextCleanerTest, CellsOfAProtectedSheetStayAndTheRunSaysSo) {
    column({u"a1", u"b2"});
    ws()->Range(u"A1:A2")->Select();
    engine->setProtected(ws(), true);
    EXPECT_EQ(runTool(kNumbers),
              u"Could not change 2 of 2 Cells: The cell or chart that you are trying to change is on a protected sheet.");
    EXPECT_EQ(readColumn(2), (Lines{"'a1'", "'b2'"}));
    EXPECT_FALSE(frmMain::loaded());
}

TEST_F(TextCleanerTest, StripCharsDropsEveryUnitOfTheSetExactly) {
    using TextCleaner_Module::stripChars;
    // Only the characters to drop are listed; the hyphen and the letters keep their order.
    EXPECT_EQ(stripChars(u"Abc12-dE3", u"1234567890"), u"Abc-dE");
    // Case counts: a set of small letters leaves the capitals.
    EXPECT_EQ(stripChars(u"aAbB", u"ab"), u"AB");
    // An empty set and an empty text are both valid input and give the text back as it was.
    EXPECT_EQ(stripChars(u"same", u""), u"same");
    EXPECT_EQ(stripChars(u"", u"abc"), u"");
}

}  // namespace
