/*
 * Plays back a user's behaviour from queues filled beforehand. The builder calls wrap their
 * arguments in an Action and return the agent, so they can be chained. The toolkit then asks for
 * one action per pass of a modal loop, announces DoEvents turns and requests message box answers.
 * An empty queue is reported to the caller instead of being waited on.
 */
#include "platform/forms/scripted_agent.h"

namespace forms {

ScriptedAgent& ScriptedAgent::then(Action a) {
    queue_.push_back(std::move(a));
    return *this;
}
ScriptedAgent& ScriptedAgent::click(std::u16string form, std::u16string control) {
    return then(Action::Click(std::move(form), std::move(control)));
}
ScriptedAgent& ScriptedAgent::type(std::u16string form, std::u16string control, std::u16string text) {
    return then(Action::Type(std::move(form), std::move(control), std::move(text)));
}
ScriptedAgent& ScriptedAgent::check(std::u16string form, std::u16string control, bool on) {
    return then(Action::Check(std::move(form), std::move(control), on));
}
ScriptedAgent& ScriptedAgent::choose(std::u16string form, std::u16string control) {
    return then(Action::Choose(std::move(form), std::move(control)));
}
ScriptedAgent& ScriptedAgent::drag(std::u16string form, std::u16string control, double dx, double dy, int button) {
    return then(Action::Drag(std::move(form), std::move(control), dx, dy, button));
}
ScriptedAgent& ScriptedAgent::mouseMove(std::u16string form, std::u16string control) {
    return then(Action::MouseMove(std::move(form), std::move(control)));
}
ScriptedAgent& ScriptedAgent::close(std::u16string form) { return then(Action::Close(std::move(form))); }
ScriptedAgent& ScriptedAgent::call(std::function<void()> f) { return then(Action::Call(std::move(f))); }

ScriptedAgent& ScriptedAgent::onModalTurnOf(std::u16string form, Action a) {
    perForm_[std::move(form)].push_back(std::move(a));
    return *this;
}

ScriptedAgent& ScriptedAgent::atDoEvents(long long n, Action a) {
    // The due turn is fixed now as an absolute number: at turn 5, n = 3 gives turn 8, and n = 0 is
    // raised to 1 and gives turn 6. Actions with the same turn keep their order of insertion.
    scheduled_.emplace(doEventsTurn() + (n < 1 ? 1 : n), std::move(a));
    return *this;
}

ScriptedAgent& ScriptedAgent::answer(int code) {
    answers_.push_back(code);
    return *this;
}

bool ScriptedAgent::nextAction(UserForm& waiting) {
    std::deque<Action>* q = &queue_;
    auto own = perForm_.find(waiting.Name());
    // A form's own queue stays in the map once drained, so emptiness is tested before it is
    // preferred to the general one.
    if (own != perForm_.end() && !own->second.empty()) q = &own->second;
    if (q->empty()) return false;
    Action a = std::move(q->front());  // taken first: the action may run nested modal loops
    q->pop_front();
    // Logged before it is performed, so an action that throws still appears, and nested actions
    // follow the one that caused them.
    log_.push_back(a.describe());
    perform(a);
    return true;
}

void ScriptedAgent::onDoEvents(long long turn) {
    // begin() is read afresh on each pass because an action may schedule others or call DoEvents
    // itself. Erasing before performing keeps such a nested call from running the same action
    // twice.
    while (!scheduled_.empty() && scheduled_.begin()->first <= turn) {
        Action a = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        log_.push_back(a.describe());
        perform(a);
    }
}

std::optional<int> ScriptedAgent::answerMessageBox(const std::u16string&, int buttons, const std::u16string&) {
    if ((buttons & 0xF) == vbOKOnly) return vbOK;
    if (answers_.empty()) return std::nullopt;
    int a = answers_.front();
    answers_.pop_front();
    log_.push_back(std::string("answer ") + answerName(a));
    return a;
}

std::size_t ScriptedAgent::pendingActions() const {
    std::size_t n = queue_.size();
    for (auto& [name, q] : perForm_) n += q.size();
    return n;
}

}  // namespace forms
