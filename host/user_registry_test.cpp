#include "host/user_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/text.h"

namespace {

namespace hive = win::hive;

hive::Tree tree(const std::string& sections) {
    hive::Tree t;
    std::string error;
    EXPECT_TRUE(hive::parse("Windows Registry Editor Version 5.00\r\n\r\n" + sections, t, error)) << error;
    return t;
}

// The user's sections as the file would hold them.
std::string userText(const hive::KeyPtr& user) {
    hive::Tree t;
    t.user = user;
    std::string text = com::toUtf8(hive::exportText(t));
    text.erase(0, text.find("\r\n\r\n") + 4);
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

struct Case {
    std::string what;
    std::string before;   // the user's registry as the run found it
    std::string brought;  // the file imported into it
    std::string now;      // the user's registry at quit
    std::string kept;     // what the file gets
};

const std::string kSystem = "[HKEY_CURRENT_USER\\Software\\Wine]\n\"Version\"=\"8\"\n\n";

TEST(KeptUserKeys, TheFileKeepsWhatItBroughtAndWhatTheRunChanged) {
    const std::string withLid = kSystem +
                                "[HKEY_CURRENT_USER\\software\\microsoft\\QVS_TLVNZR30]\n\"lid\"=hex:6e,97\n\n";
    const std::string registered = kSystem +
                                   "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Excel\\Addins\\A.B]\n"
                                   "\"LoadBehavior\"=dword:00000003\n\n";
    const Case cases[] = {
        {"the system's keys stay out", kSystem, "", kSystem, ""},
        {"a value the run added, in a key of its own", kSystem, "", withLid,
         "[HKEY_CURRENT_USER\\Software\\microsoft\\QVS_TLVNZR30]\n\"lid\"=hex:6e,97\n\n"},
        {"a brought value, with the data it has now",
         kSystem, "[HKEY_CURRENT_USER\\software\\microsoft\\QVS_TLVNZR30]\n\"lid\"=hex:69,9c\n\n", withLid,
         "[HKEY_CURRENT_USER\\Software\\microsoft\\QVS_TLVNZR30]\n\"lid\"=hex:6e,97\n\n"},
        {"a brought key that stayed empty", kSystem, "[HKEY_CURRENT_USER\\Software\\Empty]\n\n",
         kSystem + "[HKEY_CURRENT_USER\\Software\\Empty]\n\n",
         "[HKEY_CURRENT_USER\\Software\\Empty]\n\n"},
        {"a brought key the run deleted", kSystem, "[HKEY_CURRENT_USER\\Software\\Gone]\n\"x\"=\"1\"\n\n", kSystem, ""},
        {"a value the run changed in a key of the system's", kSystem, "",
         "[HKEY_CURRENT_USER\\Software\\Wine]\n\"Version\"=\"9\"\n\n",
         "[HKEY_CURRENT_USER\\Software\\Wine]\n\"Version\"=\"9\"\n\n"},
        {"a key the run added deep below keys of the system's", kSystem, "", registered,
         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Excel\\Addins\\A.B]\n\"LoadBehavior\"=dword:00000003\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = tree(c.before), brought = tree(c.brought), now = tree(c.now);
        EXPECT_EQ(userText(host::keptUserKeys(*now.user, *before.user, *brought.user)), c.kept);
    }
}

}  // namespace
