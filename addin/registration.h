#pragma once
// What the module's registration writes, so that its writer and its remover (and
// the tests) name the same keys.
#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace tv::registration {

constexpr char16_t kTypeLibId[] = u"{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F30}";
constexpr char16_t kTypeLibHelp[] = u"Tallyvane Utility for Excel";
constexpr char16_t kTypeLibVersion[] = u"1.0";
// The dispatch interfaces the type library describes (of Connect and of the button sink),
// registered with the automation marshaler as every dispinterface is.
constexpr char16_t kConnectInterfaceId[] = u"{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F33}";
constexpr char16_t kSinkInterfaceId[] = u"{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F34}";
constexpr char16_t kDispatchMarshaler[] = u"{00020420-0000-0000-C000-000000000046}";
constexpr char16_t kFriendlyName[] = u"Tallyvane QV";
constexpr char16_t kDescription[] =
    u"Tallyvane QV is a fast and reliable tool for counting the words of your Excel workbooks. "
    u"It counts words, characters and sheets in the active sheet, the whole workbook or the selected cells.";
constexpr unsigned kLoadBehavior = 3;  // connected, loaded when the host starts

struct KeyRef {
    win::HKEY root;
    std::u16string path;
};

// Every key the registration creates and removal deletes with everything below it.
std::vector<KeyRef> keys();
// The host's add-in key of this add-in, below HKEY_CURRENT_USER.
std::u16string addInKey();

}  // namespace tv::registration
