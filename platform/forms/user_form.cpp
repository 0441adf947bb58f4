/*
 * Keeps the controls of a form: adopt() takes ownership and records each control in the form's
 * order and, if it has one, in its frame. Lookups by name walk that order; find() returns null on
 * a miss, while control() throws ActionRefused.
 */
#include <algorithm>

#include "platform/com/text.h"
#include "platform/forms/forms.h"
#include "platform/forms/toolkit.h"

namespace forms {

UserForm::UserForm(std::u16string name) : name_(std::move(name)) {}

UserForm::~UserForm() = default;

void UserForm::adopt(std::unique_ptr<Control> c) {
    // The checks come before the first change, so a refused control leaves the form as it was.
    if (&c->form() != this) throw FormsError("a control of another form cannot be added to " + com::toUtf8(name_));
    if (find(c->Name()))
        throw FormsError(com::toUtf8(name_) + " has two controls named " + com::toUtf8(c->Name()));
    Frame* parent = c->container();
    if (parent && &parent->form() != this)
        throw FormsError(com::toUtf8(c->Name()) + " is put in a frame of another form");
    int siblings = 0;
    if (parent) {
        siblings = static_cast<int>(parent->children_.size());
        parent->children_.push_back(c.get());
    } else {
        // order_ also holds controls inside frames, so only those without a container are counted.
        // With a frame, its two children and a label present, a new top-level control gets z 2.
        siblings = static_cast<int>(
            std::count_if(order_.begin(), order_.end(), [](const Control* x) { return x->container() == nullptr; }));
    }
    Toolkit::setZ(*c, siblings);
    // The plain pointer is stored first, since c is null once moved into owned_.
    order_.push_back(c.get());
    owned_.push_back(std::move(c));
}

Control* UserForm::find(std::u16string_view name) const {
    for (Control* c : order_)
        if (c->Name() == name) return c;
    return nullptr;
}

Control& UserForm::control(std::u16string_view name) const {
    if (Control* c = find(name)) return *c;
    throw ActionRefused(com::toUtf8(name_) + " has no control named " + com::toUtf8(name));
}

}  // namespace forms
