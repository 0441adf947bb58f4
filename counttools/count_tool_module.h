#pragma once
// Count tools: entry procedures reached from the dispatchers.
#include <string>

namespace CountTool_Module {
void callCountTool(const std::u16string& action);
void callCountEntries(const std::u16string& action);
}  // namespace CountTool_Module
