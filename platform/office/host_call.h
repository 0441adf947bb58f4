#pragma once
// Marks a call from the host into an add-in (a ribbon callback, a menu click, a
// connection event, an automation call). While any such call runs, what an
// add-in's disconnection lets go of is kept alive, and released when the
// outermost call returns: the add-in may disconnect itself from inside its own
// callback, and code still running on its objects does not touch freed memory.
//
//   { office::HostCall call; addinDispatch.invoke(u"RibbonHandler", args); }
#include <memory>

namespace office {

class HostCall {
public:
    HostCall();
    ~HostCall();
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

    static int depth();
    // Keeps p alive until the outermost HostCall ends (released at once when none runs).
    static void keepUntilReturn(std::shared_ptr<void> p);
};

}  // namespace office
