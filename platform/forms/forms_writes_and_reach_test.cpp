// Values written twice from code, and controls out of reach because a container is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/scripted_agent.h"

using namespace forms;

namespace {

std::vector<std::string> raised;

class frmWritesAndReach : public Form<frmWritesAndReach> {
public:
    Frame* fraOuter = nullptr;
    Frame* fraInner = nullptr;
    OptionButton* opt1 = nullptr;
    OptionButton* opt2 = nullptr;
    CheckBox* chk = nullptr;
    CommandButton* cmdDeep = nullptr;

    frmWritesAndReach() : Form(u"frmWritesAndReach") {
        setWidth(300);
        setHeight(4000);
        opt1 = add<OptionButton>(u"opt1");
        opt1->place(0, 0, 100, 15);
        opt2 = add<OptionButton>(u"opt2");
        opt2->place(0, 20, 100, 15);
        chk = add<CheckBox>(u"chk");
        chk->place(0, 40, 100, 15);
        chk->setValue(true);
        fraOuter = add<Frame>(u"fraOuter");
        fraOuter->place(0, 60, 200, 100);
        fraInner = add<Frame>(u"fraInner", fraOuter);
        fraInner->place(0, 0, 150, 80);
        cmdDeep = add<CommandButton>(u"cmdDeep", fraInner);
        cmdDeep->place(5, 5, 60, 20);
        opt1->onClick = [] { raised.push_back("opt1_Click"); };
        opt2->onClick = [] { raised.push_back("opt2_Click"); };
        chk->onClick = [] { raised.push_back("chk_Click"); };
        cmdDeep->onClick = [] { raised.push_back("cmdDeep_Click"); };
    }
};

class FormsWritesAndReach : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        raised.clear();
        setUserAgent(&user);
    }
    void TearDown() override { reset(); }
    ScriptedAgent user;
};

TEST_F(FormsWritesAndReach, WritingTheValueAControlHoldsRaisesNothing) {
    auto f = frmWritesAndReach::get();
    EXPECT_TRUE(raised.empty()) << "design values raise nothing";
    f->chk->setValue(true);  // as designed
    f->opt1->setValue(true);
    EXPECT_EQ(raised, (std::vector<std::string>{"opt1_Click"}));
    f->opt1->setValue(true);
    EXPECT_EQ(raised, (std::vector<std::string>{"opt1_Click"}));
    f->opt2->setValue(true);
    EXPECT_FALSE(f->opt1->Value());
    EXPECT_EQ(raised, (std::vector<std::string>{"opt1_Click", "opt2_Click"})) << "the cleared one raises nothing";
}

TEST_F(FormsWritesAndReach, AHiddenOrDisabledContainerAnyLevelUpKeepsTheControlOutOfReach) {
    auto f = frmWritesAndReach::get();
    f->Show(vbModeless);
    struct Case {
        const char* what;
        Frame* frame;
        bool hide;
    } cases[] = {
        {"inner frame hidden", nullptr, true},
        {"outer frame hidden", nullptr, true},
        {"outer frame disabled", nullptr, false},
    };
    cases[0].frame = f->fraInner;
    cases[1].frame = f->fraOuter;
    cases[2].frame = f->fraOuter;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hide)
            c.frame->setVisible(false);
        else
            c.frame->setEnabled(false);
        EXPECT_FALSE(f->cmdDeep->isUsable());
        EXPECT_THROW(click(*f->cmdDeep), ActionRefused);
        EXPECT_TRUE(raised.empty());
        c.frame->setVisible(true);
        c.frame->setEnabled(true);
        EXPECT_TRUE(f->cmdDeep->isUsable());
    }
    click(*f->cmdDeep);
    EXPECT_EQ(raised, (std::vector<std::string>{"cmdDeep_Click"}));
}

}  // namespace
