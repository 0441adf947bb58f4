// Methods of the add-in object whose parts are not built yet: the public count
// methods, the language menu's callbacks and the legacy menu. They are in the
// method table already and answer as a part that does nothing would.
#include "addin/connect.h"

void Connect::callWordCount() {}
com::Variant Connect::WordCount(const com::Variant&) { return {}; }
com::Variant Connect::LineCount(const com::Variant&, bool, long) { return {}; }
com::Variant Connect::setDefaultLanguageImage(const std::u16string&) { return {}; }
com::Variant Connect::setDefImageOnButton(const std::u16string&) { return {}; }
bool Connect::chkPressed(const std::u16string&) { return false; }
void Connect::unCheckOtherToggleButtons(const std::vector<std::u16string>&) {}
void Connect::languageButton_Click(const std::u16string&, const std::u16string&, bool) {}
void Connect::btnUpdateLanguageList_Click(const std::u16string&) {}
void Connect::remMenuBar() {}
void Connect::txtRemoverMB_Add() {}
