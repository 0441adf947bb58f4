#pragma once
// The text cleaner's tests drive it as the host does: the add-in connected, a command
// dispatched by its ribbon id, frmMain driven by the scripted user, then cells and the alert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"

namespace tvtest {

// Ribbon ids of the fourteen tools (not placed on this build's ribbon).
inline constexpr char16_t kNumbers[] = u"btnDelNumbers_07";
inline constexpr char16_t kAlphabets[] = u"btnDelAlphabets_08";
inline constexpr char16_t kUserDefined[] = u"btnDelUserDefine_09";
inline constexpr char16_t kCaps[] = u"btnDelAllCaps_10";
inline constexpr char16_t kLower[] = u"btnDelLowerCase_11";
inline constexpr char16_t kAllSpaces[] = u"btnDelAllSpaces_13";
inline constexpr char16_t kLTSpaces[] = u"btnDelLTSpaces_14";
inline constexpr char16_t kExtraSpaces[] = u"btnDelExtraSpaces_15";
inline constexpr char16_t kAllBefore[] = u"btnDelBeforeNth_17";
inline constexpr char16_t kAllAfter[] = u"btnDelAfterNth_18";
inline constexpr char16_t kXBefore[] = u"btnDelXchrBeforeNth_19";
inline constexpr char16_t kXAfter[] = u"btnDelXchrAfterNth_20";
inline constexpr char16_t kLeading[] = u"btnDelLeadingXchr_21";
inline constexpr char16_t kTrailing[] = u"btnDelTrailingXchr_22";

using tvtest::describe;
using tvtest::kUndo;
using tvtest::pick;
using tvtest::tick;
using tvtest::typeIn;

class TextCleanerTest : public tvtest::AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        startHost();
        ws()->Name(u"Data");
    }

    using AddinTest::column;
    using AddinTest::readColumn;
    // A column of inputs from A1 down, and its first n cells.
    void column(const std::vector<std::u16string>& inputs) { column(u"A", inputs); }
    std::vector<std::string> readColumn(std::size_t n) { return readColumn(u"A", n); }
};

}  // namespace tvtest
