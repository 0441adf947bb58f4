// Typed entries under the duplicate rule as the preventer writes it, over cells that already
// hold something, and sheet names that differ only in the case of accented letters.
#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using com::errorOf;

using namespace excel;
using com::Variant;

constexpr long kValidateCustom = 7;
constexpr long kAlertStop = 1;
constexpr long kBetween = 1;

struct EntriesAndSheetNames : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook(u"Book1");
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

};

TEST_F(EntriesAndSheetNames, RefusedEntryKeepsWhatTheCellHeld) {
    auto rule = ws->Range(u"B:B")->Validation();
    rule->Add(kValidateCustom, kAlertStop, kBetween, u"=CountIf($B:$B,B1)=1");
    rule->ErrorTitle(u"Dupes");
    rule->ErrorMessage(u"Duplicate Entry!");
    ws->Range(u"B1")->Value(u"apple");
    ws->Range(u"B2")->Value(12.0);
    ws->Range(u"B3")->Value(u"kiwi");
    ws->Range(u"B4")->Formula(u"=1+1");

    struct Case {
        const char16_t* cell;
        const char16_t* typed;
        bool accepted;
    } cases[] = {
        {u"B3", u"APPLE", false},  // text, other case
        {u"B3", u"12", false},     // typed number against a stored number
        {u"B4", u"apple", false},  // over a formula
        {u"B9", u"2", false},      // the formula's value counts
        {u"B3", u"kiwi", true},    // its own old value is replaced, not counted
        {u"B9", u"pear", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(std::u16string(c.cell) + u" <- " + c.typed));
        auto cell = ws->Range(c.cell);
        const Variant before = cell->Value();
        const std::u16string formulaBefore = cell->HasFormula() ? cell->Formula() : u"";
        auto res = engine->typeEntry(cell, c.typed);
        EXPECT_EQ(res.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(res.errorTitle, u"Dupes");
            EXPECT_EQ(res.errorMessage, u"Duplicate Entry!");
            EXPECT_EQ(cell->Value(), before);
            EXPECT_EQ(cell->HasFormula() ? cell->Formula() : u"", formulaBefore);
        }
    }
    EXPECT_EQ(ws->Range(u"B9")->Value(), Variant(u"pear"));
    EXPECT_EQ(ws->Range(u"B1")->Value(), Variant(u"apple"));
}

TEST_F(EntriesAndSheetNames, RuleAnchoredBelowTheFirstRowMovesItsReferenceFromTheAnchor) {
    auto rule = ws->Range(u"B5:B20")->Validation();
    rule->Add(kValidateCustom, kAlertStop, kBetween, u"=COUNTIF($B:$B,B5)=1");
    ws->Range(u"B1")->Value(u"x");  // outside the rule's cells, still counted by its column
    EXPECT_FALSE(engine->typeEntry(ws->Range(u"B10"), u"x").accepted);
    EXPECT_TRUE(ws->Range(u"B10")->Value().isEmpty());
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B10"), u"y").accepted);
    EXPECT_FALSE(engine->typeEntry(ws->Range(u"B20"), u"Y").accepted);
    // A cell without the rule takes anything.
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B21"), u"y").accepted);
}

TEST_F(EntriesAndSheetNames, SheetNamesAreUniqueWhateverTheCaseOfAccentedLetters) {
    engine->addWorksheet(wb, u"Äpfel");
    auto first = wb->Sheets()->Item(1);
    EXPECT_EQ(errorOf([&] { first->Name(u"äpfel"); }), 1004);
    EXPECT_EQ(errorOf([&] { first->Name(u"ÄPFEL"); }), 1004);
    EXPECT_EQ(errorOf([&] { first->Name(u"Äpfe"); }), 0);
    EXPECT_EQ(wb->Sheets()->Item(u"äPFEL")->Name(), u"Äpfel");
}

TEST_F(EntriesAndSheetNames, CopyNamesPastCopiesThatExistAlready) {
    ws->Name(u"Data");
    engine->addWorksheet(wb, u"data (2)");
    ws->Copy(ws);
    EXPECT_EQ(com::toUtf8(wb->ActiveSheet()->Name()), "Data (3)");
    EXPECT_EQ(wb->Sheets()->Count(), 3);
}

}  // namespace
