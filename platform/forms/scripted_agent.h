#pragma once
// A user agent for tests: queued actions for the modal turns, actions due on the n-th
// DoEvents turn, and queued message box answers.
//
//     forms::ScriptedAgent user;
//     forms::setUserAgent(&user);
//     user.choose(u"frmMain", u"optDelEmptyCells").click(u"frmMain", u"cmdYes");
//     user.atDoEvents(3, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
//     user.answer(forms::vbNo);
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace forms {

class ScriptedAgent : public UserAgent {
public:
    // Performed one per modal turn, in order, whichever form's loop asks.
    ScriptedAgent& then(Action a);
    ScriptedAgent& click(std::u16string form, std::u16string control);
    ScriptedAgent& type(std::u16string form, std::u16string control, std::u16string text);
    ScriptedAgent& check(std::u16string form, std::u16string control, bool on);
    ScriptedAgent& choose(std::u16string form, std::u16string control);
    ScriptedAgent& drag(std::u16string form, std::u16string control, double dx = 12, double dy = 8,
                        int button = fmButtonLeft);
    ScriptedAgent& mouseMove(std::u16string form, std::u16string control);
    ScriptedAgent& close(std::u16string form);
    ScriptedAgent& call(std::function<void()> f);

    // Performed at the next modal turn of that form only, before the general queue.
    ScriptedAgent& onModalTurnOf(std::u16string form, Action a);

    // Performed on the n-th DoEvents turn from now (n = 1: the next one).
    ScriptedAgent& atDoEvents(long long n, Action a);

    // Answers for the message boxes that offer more than OK, in order. An OK-only box is
    // answered OK without using the queue.
    ScriptedAgent& answer(int code);

    bool nextAction(UserForm& waiting) override;
    void onDoEvents(long long turn) override;
    std::optional<int> answerMessageBox(const std::u16string& prompt, int buttons,
                                        const std::u16string& title) override;

    std::size_t pendingActions() const;  // modal-turn actions not yet performed
    std::size_t pendingDoEvents() const { return scheduled_.size(); }
    std::size_t pendingAnswers() const { return answers_.size(); }
    // What was performed, in order (Action::describe, "answer Yes").
    const std::vector<std::string>& log() const { return log_; }

private:
    std::deque<Action> queue_;
    std::map<std::u16string, std::deque<Action>> perForm_;
    std::multimap<long long, Action> scheduled_;
    std::deque<int> answers_;
    std::vector<std::string> log_;
};

}  // namespace forms
