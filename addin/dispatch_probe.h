#pragma once
// What the command dispatchers called, noted right before each call, so that tests
// can see which entry procedure a command reached and with which action string.
#include <string>
#include <vector>

namespace tv {

struct DispatchCall {
    std::u16string procedure;  // "CountTool_Module.callCountTool", "frmWC", ...
    std::u16string action;     // the action string, or "" where there is none

    bool operator==(const DispatchCall&) const = default;
};

// Where the dispatchers note their calls; nullptr (the default) notes nothing.
void setDispatchProbe(std::vector<DispatchCall>* log);
void noteDispatch(std::u16string procedure, std::u16string action = {});

}  // namespace tv
