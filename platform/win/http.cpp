/*
 * Checks an address, then answers the GET through an installed handler or through sys::networkGet,
 * and turns received bytes into UTF-16 text. The request object adds an order of calls on top:
 * open arms a request, send uses that up and fetches, and the read methods work only after a send
 * that got an answer. Failures travel as values in the result until send turns them into raised
 * error numbers. The handler is shared by the whole program and sits behind a mutex.
 */
#include "platform/win/http.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win {

namespace {

// These are 32-bit codes written as signed numbers: 0x80072EE2 is 2147954402, and less 4294967296
// that is -2147012894. Where long has 64 bits, the plain hex literal would stay positive and match
// no error number.
constexpr long kNotYetAvailable = -2147483638;   // 0x8000000A
constexpr long kTimedOut = -2147012894;          // 0x80072EE2
constexpr long kUnrecognizedScheme = -2147012890;  // 0x80072EE6
constexpr long kCannotConnect = -2147012867;     // 0x80072EFD
constexpr long kRedirectFailed = -2147012740;    // 0x80072F7C

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

HttpHandler& handler() {
    static HttpHandler h;
    return h;
}

bool webScheme(const std::string& url) {
    auto starts = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// Bytes 0x80 to 0x9F go through the table, the rest are their own code point: 0x80 takes entry 0
// and gives U+20AC, 0xE9 stays U+00E9. Entries such as 0x81 map to themselves, so no byte is
// rejected.
std::u16string latin1(const std::vector<std::uint8_t>& b, std::size_t from) {
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::u16string s;
    for (std::size_t i = from; i < b.size(); ++i) s += b[i] >= 0x80 && b[i] < 0xA0 ? high[b[i] - 0x80] : b[i];
    return s;
}

std::u16string utf16(const std::vector<std::uint8_t>& b, std::size_t from, bool bigEndian) {
    std::u16string s;
    // An odd last byte is dropped, because a unit needs both i and i + 1. The bytes 45 00 in
    // little-endian order give 0x45 | 0 << 8, the letter E.
    for (std::size_t i = from; i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8));
    return s;
}

}  // namespace

void setHttpHandler(HttpHandler h) {
    std::lock_guard lock(handlerMutex());
    handler() = std::move(h);
}

HttpResponse httpGet(const std::string& url, const HttpOptions& options) {
    HttpResponse r;
    if (!webScheme(url) || url.find_first_of(" \t\r\n") != std::string::npos) {
        r.failure = HttpResponse::Failure::BadAddress;
        r.error = "not an http or https address";
        return r;
    }
    {
        std::unique_lock lock(handlerMutex());
        if (handler()) {
            HttpHandler h = handler();
            // The handler runs as a copy and without the lock, so it may itself call
            // setHttpHandler or httpGet without a deadlock, and replacing it meanwhile does not
            // destroy the one that is running.
            lock.unlock();
            return h(url, options);
        }
    }
    return sys::networkGet(url, options);
}

std::u16string decodeResponseText(const std::vector<std::uint8_t>& b, const std::string& contentType) {
    // A byte-order mark is tested before the charset and wins over it. Its bytes are skipped so
    // that they do not show up in the text.
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return com::fromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3));
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return utf16(b, 2, false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return utf16(b, 2, true);
    std::string ct = contentType;
    std::transform(ct.begin(), ct.end(), ct.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string charset;
    if (auto p = ct.find("charset="); p != std::string::npos) {
        // The 8 is the length of "charset=". From text/plain; charset="UTF-16" this leaves utf-16:
        // lower-cased above, cut at a semicolon or blank, quotes removed.
        charset = ct.substr(p + 8);
        charset = charset.substr(0, charset.find_first_of("; \t"));
        charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    }
    // Without a mark, plain utf-16 is read as little-endian.
    if (charset == "utf-16" || charset == "utf-16le") return utf16(b, 0, false);
    if (charset == "utf-16be") return utf16(b, 0, true);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252" || charset == "us-ascii")
        return latin1(b, 0);
    return com::fromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void ServerXmlHttp::open(const std::u16string& method, const std::u16string& url, bool async) {
    // Refused before any member changes, so a rejected open leaves an earlier response readable.
    if (!com::equalsNoCase(method, u"GET") || async) com::raiseError(com::errInvalidCall);
    url_ = com::toUtf8(url);
    opened_ = true;
    sent_ = false;
    response_ = HttpResponse();
}

void ServerXmlHttp::send() {
    if (!opened_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    // If a handler throws here, opened_ is still true and the same request can be sent again.
    response_ = httpGet(url_, options_);
    opened_ = false;  // a further send needs a new open
    using F = HttpResponse::Failure;
    // sent_ is already false here, as open cleared it, so after a failure the read methods keep
    // raising. The failing cases need no break because raiseError throws.
    switch (response_.failure) {
        case F::None: sent_ = true; return;
        case F::TimedOut: com::raiseError(kTimedOut, u"The operation timed out: " + com::fromUtf8(response_.error));
        case F::BadAddress:
            com::raiseError(kUnrecognizedScheme, u"The URL does not use a recognized protocol: " + com::fromUtf8(url_));
        case F::RedirectFailed: com::raiseError(kRedirectFailed, u"The redirection failed: " + com::fromUtf8(response_.error));
        default:
            com::raiseError(kCannotConnect,
                            u"A connection with the server could not be established: " + com::fromUtf8(response_.error));
    }
}

long ServerXmlHttp::status() const {
    if (!sent_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    return response_.status;
}

std::u16string ServerXmlHttp::responseText() const {
    if (!sent_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    return decodeResponseText(response_.body, response_.contentType);
}

// The reference points into response_, which open and send overwrite; copy the bytes to keep them
// past the next request.
const std::vector<std::uint8_t>& ServerXmlHttp::responseBody() const {
    if (!sent_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    return response_.body;
}

}  // namespace win
