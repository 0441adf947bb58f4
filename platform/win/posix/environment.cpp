// The expansion of %NAME% references on Linux, over the process environment.
#include "platform/win/environment.h"

#include <cstdlib>
#include <cstring>

#include "platform/com/text.h"

extern char** environ;

namespace win {

namespace {

// Windows names ignore case; the exact name wins when both exist.
const char* lookup(const std::string& name) {
    if (name.empty()) return nullptr;
    if (const char* v = std::getenv(name.c_str())) return v;
    std::u16string wanted = com::fromUtf8(name);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        if (com::equalsNoCase(com::fromUtf8(std::string_view(*e, static_cast<std::size_t>(eq - *e))), wanted))
            return eq + 1;
    }
    return nullptr;
}

}  // namespace

std::u16string expandEnvironment(std::u16string_view text) {
    std::u16string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find(u'%', pos);
        if (open == std::u16string_view::npos) break;
        std::size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        std::u16string_view name = text.substr(open + 1, close - open - 1);
        const char* value = lookup(com::toUtf8(name));
        if (value) {
            out += com::fromUtf8(value);
            pos = close + 1;
        } else {
            // not a variable: the first "%" stays, the second may open a reference
            out += u'%';
            out.append(name);
            pos = close;
        }
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace win
