#pragma once
// Inside the forms library only: the toolkit's shared state and the steps that several of
// its files take. Other code includes forms.h.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace forms {

struct Toolkit {
    // Runs a handler on form f, keeping the form alive and counted as running. A com::Error
    // escaping it is reported when the event came from the user, else it propagates.
    static void run(UserForm& f, const std::string& event, const std::function<void()>& call, bool fromUser);
    // Whether the next raise() comes straight from a user action (taken by the first raise).
    static bool takeUserFlag();
    static void setUserFlag(bool v);

    static void raiseLayout(UserForm& f, bool fromUser);
    // Closes (when shown), runs Terminate and drops the shared instance.
    static void finishUnload(UserForm& f, bool fromUser);
    static bool queryClose(UserForm& f, int closeMode, bool fromUser);  // true: may close
    static void showWindow(UserForm& f);
    static void hideWindow(UserForm& f);
    // Why a user cannot act on the form now (not shown, below a modal form), or empty.
    static std::string formBlocked(const UserForm& f);

    static void notifyCaption(const Control& c, const std::u16string& before);
    static void notifyShown(const UserForm& f);
    static void notifyClosed(const UserForm& f);

    // The move loop of a caption press on f.
    static void moveLoop(UserForm& f);

    static std::shared_ptr<UserForm> obtain(const char* key, detail::Factory make);
    static void resetAll();
    // The drag action opens a gesture; a move loop started during it makes the gesture's move.
    static void beginGesture(double dx, double dy);
    static bool endGesture();  // whether a move loop took the gesture
    static void raiseOn(Control& c, const char* event, const std::function<void()>& call) { c.raise(event, call); }
    static void raiseClickOn(Control& c) { c.raiseClick(); }
    static int zOf(const Control& c) { return c.z_; }
    static void setZ(Control& c, int z) { c.z_ = z; }
};

// While alive, the first event raised is treated as raised by the user.
class UserRaise {
public:
    UserRaise() { Toolkit::setUserFlag(true); }
    ~UserRaise() { Toolkit::setUserFlag(false); }
    UserRaise(const UserRaise&) = delete;
    UserRaise& operator=(const UserRaise&) = delete;
};

}  // namespace forms
