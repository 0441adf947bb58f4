// The case rule that needs the system's case tables.
#include "platform/com/case_rules.h"
#include "platform/win/text_case.h"

namespace com {

std::u16string entryFold(std::u16string_view s) { return win::textcase::fold(s); }

}  // namespace com
