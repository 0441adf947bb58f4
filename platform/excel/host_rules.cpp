/*
 * Rebuilds a text from its words, split at U+0020 alone, so a tab or a no-break space stays part
 * of its word.
 */
#include "platform/excel/host_rules.h"

namespace excel {

std::u16string trim(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == u' ') ++i;
        size_t b = i;
        while (i < s.size() && s[i] != u' ') ++i;
        if (i > b) {
            if (!out.empty()) out += u' ';
            out.append(s.substr(b, i - b));
        }
    }
    return out;
}

}  // namespace excel
