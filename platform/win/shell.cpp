/*
 * Filters what may be opened, then passes an accepted address either to the hook, when one is set,
 * or to the system's launcher. The hook is shared by the whole process and guarded by a mutex.
 */
#include "platform/win/shell.h"

#include <mutex>

#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win {

namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

ShellOpenHook& hook() {
    static ShellOpenHook h;
    return h;
}

// Strictly longer, so a bare scheme with nothing after it does not match.
bool hasScheme(std::u16string_view a, std::u16string_view scheme) {
    return a.size() > scheme.size() && com::equalsNoCase(a.substr(0, scheme.size()), scheme);
}

}  // namespace

bool isOpenableWebAddress(std::u16string_view address) {
    std::u16string_view rest;
    if (hasScheme(address, u"http://")) rest = address.substr(7);
    else if (hasScheme(address, u"https://")) rest = address.substr(8);
    else return false;
    // A host must follow; no blanks or control characters anywhere, so the
    // opener gets one plain address and nothing it could take as an option.
    if (rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#') return false;
    for (char16_t c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

void setShellOpenHook(ShellOpenHook h) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(h);
}

std::intptr_t ShellExecuteW(std::intptr_t, const char16_t* lpOperation, const char16_t* lpFile, const char16_t*,
                           const char16_t*, int) {
    std::u16string_view verb = lpOperation ? lpOperation : u"";
    // The verb is judged before the address, so "print" with a bad address gives SE_ERR_NOASSOC.
    if (!verb.empty() && !com::equalsNoCase(verb, u"open")) return kSeErrNoAssoc;
    std::u16string address = lpFile ? lpFile : u"";
    if (!isOpenableWebAddress(address)) return kSeErrAccessDenied;
    // The hook is copied under the lock and called after its release, so a hook that itself calls
    // setShellOpenHook does not deadlock.
    ShellOpenHook recorder;
    {
        std::lock_guard lock(hookMutex());
        recorder = hook();
    }
    if (recorder) {
        recorder(address);
        return 42;
    }
    return sys::launchWebAddress(address) ? 42 : kSeErrFnf;
}

}  // namespace win
