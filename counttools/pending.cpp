// Entries of a tool family not built yet: reached, but they do nothing.
#include "counttools/count_tool_module.h"

namespace CountTool_Module {
void callCountTool(const std::u16string&) {}
void callCountEntries(const std::u16string&) {}
}  // namespace CountTool_Module
