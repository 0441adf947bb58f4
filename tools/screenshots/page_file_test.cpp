// A page file brings back the form as it was shown: every control in its container and
// place, with its texts, values, colours, fonts and states.
#include "tools/screenshots/page_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace forms;

// A form picked for what is easily lost on the way through JSON: frames two deep, quotes, line
// breaks, characters outside ASCII, fractional sizes and flags set to false.
class frmShown : public Form<frmShown> {
public:
    frmShown() : Form(u"frmShown") {
        setCaption(u"Shown \"page\"");
        setWidth(338.25);
        setHeight(5340);
        setBackColor(rgb(255, 241, 215));
        auto* fr = add<Frame>(u"fraPage");
        fr->place(3, 3, 319.5, 181.5);
        fr->setCaption(u"Replace");
        auto* inner = add<Frame>(u"fraInner", fr);
        inner->place(4.5, 12, 100, 50);
        inner->setVisible(false);
        auto* l = add<Label>(u"lblHeader", inner);
        l->place(1, 2, 90, 12);
        // The accented letters and the no-break space take two bytes each in UTF-8, so this checks
        // both directions of the text conversion.
        l->setCaption(u"Ünïcode & \u00a0 text");
        l->setWordWrap(false);
        l->setForeColor(rgb(0, 0, 128));
        l->Font() = {u"Calibri", 14.25, true, true};
        auto* o1 = add<OptionButton>(u"optA", fr);
        o1->setValue(true);
        auto* o2 = add<OptionButton>(u"optB", fr);
        o2->place(4, 30);
        auto* chk = add<CheckBox>(u"chkShapes");
        chk->setValue(true);
        chk->setEnabled(false);
        auto* t = add<TextBox>(u"txtDesc");
        t->setText(u"line 1\r\nline 2");
        t->setMultiLine(true);
        t->setLocked(true);
        auto* c = add<ComboBox>(u"cmbTools");
        // The first item begins with U+FEFF, which must survive as part of the text and not be
        // dropped as a byte order mark.
        for (auto i : {u"\uFEFFTallyvane Utility >", u"1. Count ActiveSheet", u"2. Count all Worksheets"}) c->AddItem(i);
        // Counting starts at 0, so this chooses "1. Count ActiveSheet".
        c->setListIndex(1);
        auto* b = add<CommandButton>(u"cmdYes");
        b->setCaption(u"YES");
        b->setDefault(true);
        add<Image>(u"Image1");
        add<WebBrowser>(u"WebBrowser1");
    }
};

class PageFile : public ::testing::Test {
protected:
    // Loaded forms are shared state, so it is cleared on both sides of a test.
    void SetUp() override { forms::reset(); }
    void TearDown() override { forms::reset(); }
};

TEST_F(PageFile, AFormReadBackWritesTheSameFileAndHasTheSameControls) {
    // The text and the listing are both taken before unload(), as they are the reference for the
    // form read back.
    std::string written = pages::write(*frmShown::get());
    std::string listing = renderDialog(*frmShown::get());
    frmShown::unload();
    auto back = pages::read(written);
    ASSERT_TRUE(back->isLoaded());
    // Writing the rebuilt form again compares every stored key at once; the listing then compares
    // the controls as renderDialog() shows them, and the checks below pin single values.
    EXPECT_EQ(pages::write(*back), written);
    EXPECT_EQ(renderDialog(*back), listing);
    auto& label = back->control(u"lblHeader");
    EXPECT_EQ(label.container()->Name(), u"fraInner");
    EXPECT_EQ(label.container()->container()->Name(), u"fraPage");
    EXPECT_EQ(label.Font().Name, u"Calibri");
    EXPECT_TRUE(label.Font().Italic);
    EXPECT_EQ(static_cast<ComboBox&>(back->control(u"cmbTools")).ListIndex(), 1);
    EXPECT_TRUE(static_cast<TextBox&>(back->control(u"txtDesc")).Locked());
}

TEST_F(PageFile, WhatIsNotAPageIsRefused) {
    // The first case fails in the parser and "{}" at the missing name. The last has a complete
    // Label, so it gets as far as looking up its parent "nowhere".
    const char* cases[] = {
        "not json",
        "{}",
        R"({"name":"f","caption":"","width":1,"height":1,"back":0,"controls":[{"kind":"Slider","name":"x"}]})",
        R"({"name":"f","caption":"","width":1,"height":1,"back":0,"controls":[{"kind":"Label","name":"x","parent":"nowhere","left":0,"top":0,"width":1,"height":1,"caption":"","visible":true,"enabled":true,"back":0,"fore":0,"font":{"name":"","size":8,"bold":false,"italic":false},"wordWrap":true}]})",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(pages::read(c), std::runtime_error);
        // Clears whatever the refused page left in the toolkit before the next case.
        forms::reset();
    }
}

}  // namespace
