#pragma once
// The language menu's pictures and the language-list download settings.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/win/http.h"

namespace tv {

// A picture made from a bitmap resource, as the ribbon's image callbacks hand it out.
class StdPicture : public com::Object {
public:
    StdPicture(int resourceId, std::vector<std::uint8_t> dib);
    int resourceId() const { return id_; }
    long Width() const;   // pixels, from the bitmap's header
    long Height() const;  // pixels
    const std::vector<std::uint8_t>& bitmap() const { return dib_; }

private:
    int id_;
    std::vector<std::uint8_t> dib_;
};

// The picture resource of a language code, in the order of the picture table ("Up", the
// update button, only when asked for); any other code gets the English one.
int languagePictureId(std::u16string_view code, bool withUpdateButton);
// The picture of a bitmap resource; 326 when the module has none of that id.
std::shared_ptr<StdPicture> loadResPicture(int id);

// The language toggles in menu order, and the code a control id names (its characters 4-5).
const std::vector<std::u16string>& languageToggleIds();
std::u16string languageCodeOf(std::u16string_view controlId);

// The language-list file beside the module.
constexpr char16_t kLanguageListFile[] = u"TVZ2.txt";
// How the download may take: a time-out and a size cap (tests shorten them).
win::HttpOptions& languageListDownloadOptions();

// What the user is told when the list could not be updated.
constexpr char16_t kListNotUpdated[] = u"The Language List could not be Updated";

}  // namespace tv
