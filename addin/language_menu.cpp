// The language menu: the toggles' pictures and pressed state, the eleven toggles that
// switch the UI language, and the download of the current language list.
#include "addin/language_menu.h"

#include <exception>

#include "addin/connect.h"
#include "addin/host_boundary.h"
#include "addin/settings_store.h"
#include "addin/state.h"
#include "addin/tool_table.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"
#include "platform/office/ribbon.h"
#include "platform/win/resources.h"
#include "platform/win/textfile.h"

namespace tv {

namespace {

// loadResPicture raises this. setDefaultLanguageImage turns it into an empty Variant, while
// setDefImageOnButton lets it go on to its caller.
constexpr long errResourceNotFound = 326;

struct PictureRow {
    std::u16string_view code;
    int id;
};
// Searched by code, so the order need not match the menu order in languageToggleIds. "Up" is no
// language: it is what languageCodeOf cuts out of btnUpdateLanguageList_68.
constexpr PictureRow kPictures[] = {
    {u"En", 101}, {u"Hi", 102}, {u"Ar", 103}, {u"Ko", 104}, {u"Ja", 105}, {u"Fr", 106},
    {u"De", 107}, {u"It", 108}, {u"Zs", 109}, {u"Ru", 110}, {u"Es", 111}, {u"Up", 112},
};

// Reads four bytes, lowest first, as a signed number: 1E 00 00 00 gives 30. Data that ends before
// the fourth byte gives 0. The top byte is made unsigned before its shift, since a value of 0x80
// or more would not fit a signed int there.
long headerLong(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (b.size() < at + 4) return 0;
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24));
}

// The cast gives null both when no ribbon was stored and when the stored object is of another
// type, so either case raises here and callers need no null check.
std::shared_ptr<office::IRibbonUI> ribbonUIOrRaise() {
    auto ui = std::dynamic_pointer_cast<office::IRibbonUI>(state().ribbon);
    if (!ui) com::raiseError(com::errObjectVariable);
    return ui;
}

// The message window with the current language's heading (entry 04).
void tellUser(const std::u16string& message) {
    // Entry 4 exists only from five entries on; a shorter or unloaded table gives an empty heading
    // instead of a read past the end.
    const auto& entries = state().languageEntries;
    showMessage(message, true, entries.size() > 4 ? entries[4] : std::u16string());
}

// Fetches the list; the text to save, or "" with why it failed in `why`.
std::u16string downloadList(std::u16string& why) {
    const auto address = settings::languageListAddress();
    const auto r = win::httpGet(com::toUtf8(address), languageListDownloadOptions());
    using F = win::HttpResponse::Failure;
    // The transport's failure is settled before the status is read, because the status means
    // something only once an answer has arrived.
    switch (r.failure) {
    case F::None: break;
    case F::TimedOut: why = u"The server did not answer in time."; return {};
    case F::TooLarge: why = u"The list is larger than a language list can be."; return {};
    case F::BadAddress: why = u"The address of the list is not a web address."; return {};
    case F::RedirectFailed: why = u"The server redirected too often."; return {};
    default: why = u"The server could not be reached."; return {};
    }
    // Only 2xx counts as a list. Without this check the page sent with a 404 would be saved as
    // one.
    if (r.status < 200 || r.status > 299) {
        why = u"The server answered " + com::fromUtf8(std::to_string(r.status)) + u".";
        return {};
    }
    // The caller takes an empty text as failure, so an answer that decodes to nothing needs a
    // reason of its own.
    auto text = win::decodeResponseText(r.body, r.contentType);
    if (text.empty()) why = u"The server sent an empty list.";
    return text;
}

}  // namespace

StdPicture::StdPicture(int resourceId, std::vector<std::uint8_t> dib) : id_(resourceId), dib_(std::move(dib)) {}
// In a bitmap info header the width follows the four-byte size field, at offset 4, and the height
// comes next, at offset 8.
long StdPicture::Width() const { return headerLong(dib_, 4); }
long StdPicture::Height() const { return headerLong(dib_, 8); }

int languagePictureId(std::u16string_view code, bool withUpdateButton) {
    for (const auto& row : kPictures) {
        // The skipped row lets "Up" fall through to the English 101; with the flag set it gives
        // 112.
        if (row.code == u"Up" && !withUpdateButton) continue;
        if (row.code == code) return row.id;
    }
    return 101;
}

std::shared_ptr<StdPicture> loadResPicture(int id) {
    auto bytes = win::findResource(win::kRtBitmap, id, win::kLangEnUs);
    if (!bytes)
        com::raiseError(errResourceNotFound,
                        u"Resource with identifier '" + com::fromUtf8(std::to_string(id)) + u"' not found");
    return std::make_shared<StdPicture>(id, std::move(*bytes));
}

const std::vector<std::u16string>& languageToggleIds() {
    static const std::vector<std::u16string> ids = {u"btnEn",    u"btnHi_62", u"btnAr_63", u"btnRu_64",
                                                    u"btnJa_65", u"btnKo_66", u"btnZs_67", u"btnFr",
                                                    u"btnEs",    u"btnIt",    u"btnDe"};
    return ids;
}

// Ids of up to three characters name no code; the check also keeps substr from throwing on shorter
// ones. "btnHi_62" gives "Hi", and a four-character id gives a single character.
std::u16string languageCodeOf(std::u16string_view controlId) {
    if (controlId.size() <= 3) return {};
    return std::u16string(controlId.substr(3, 2));
}

// Handed out by reference to one shared object: a change applies to later downloads until it is
// set back.
win::HttpOptions& languageListDownloadOptions() {
    // A language list is a few kilobytes; the user waits for the answer.
    static win::HttpOptions options{20000, 1u << 20, 5};
    return options;
}

}  // namespace tv

// ---------------------------------------------------------------- the ribbon callbacks

com::Variant Connect::setDefImageOnButton(const std::u16string& controlId) {
    // With true, btnUpdateLanguageList_68 gets its own picture, 112, from this same callback.
    return com::Variant(tv::loadResPicture(tv::languagePictureId(tv::languageCodeOf(controlId), true)));
}

com::Variant Connect::setDefaultLanguageImage(const std::u16string&) {
    try {
        return com::Variant(tv::loadResPicture(tv::languagePictureId(tv::state().currentLanguage, false)));
    } catch (const com::Error&) {
        return {};
    }
}

bool Connect::chkPressed(const std::u16string& controlId) {
    return tv::languageCodeOf(controlId) == tv::state().currentLanguage;
}

// The ribbon object is fetched before the loop, so a missing ribbon raises even when the list is
// empty.
void Connect::unCheckOtherToggleButtons(const std::vector<std::u16string>& ctrlIDs) {
    auto ui = tv::ribbonUIOrRaise();
    for (const auto& id : ctrlIDs) ui->InvalidateControl(id);
}

void Connect::languageButton_Click(const std::u16string& code, const std::u16string&, bool isPressed) {
    // Rebuilt before isPressed is looked at, so a release sets the list too. Its order is the
    // menu's, and for a code from the menu it holds ten of the eleven ids.
    otherLanguageButtons.clear();
    for (const auto& id : tv::languageToggleIds())
        if (tv::languageCodeOf(id) != code) otherLanguageButtons.push_back(id);
    // Releasing the pressed toggle keeps the language.
    if (!isPressed) return;
    // The order matters: the choice is stored, then the tables are loaded, and only then is the
    // ribbon told to ask again, so it reads the new labels. If the ribbon object is missing, the
    // raise ends the click here with the language already saved and loaded.
    tv::atBoundary([&] {
        Module4::saveRegValue(code, u"lid", Module4::kSettingsKey);
        loadLanguage(code);
        tv::ribbonUIOrRaise()->Invalidate();
        unCheckOtherToggleButtons(otherLanguageButtons);
    });
}

void Connect::btnUpdateLanguageList_Click(const std::u16string&) {
    tv::atBoundary([&] {
        std::u16string why;
        auto text = tv::downloadList(why);
        bool written = false;
        const auto folder = applicationPath();
        // This reason is set only when the download succeeded, so it cannot hide the download's
        // own.
        if (!text.empty() && folder.empty()) why = u"The add-in's folder is not known.";
        if (!text.empty() && !folder.empty()) {
            // Written whole to a new file renamed into place: never half a list, never
            // through a link planted under the list's name.
            written = com::tryStep([&] {
                auto file = win::CreateTextFile(folder + u"/" + tv::kLanguageListFile, true, true, true);
                file->WriteLine(text);
                file->Close();
            });
            // tryStep turns a failing create, write or close into false, and the user gets this
            // reason instead of silence.
            if (!written) why = u"The list could not be saved beside the add-in.";
        }
        if (written) {
            // loadLanguage fills this from entry 71; the English text stands in when the table
            // gave none.
            const auto& updated = tv::state().msgListUpdated;
            tv::tellUser(updated.empty() ? std::u16string(u"List is Updated") : updated);
        } else {
            tv::tellUser(std::u16string(tv::kListNotUpdated) + u"\r\n" + why);
        }
    });
}
