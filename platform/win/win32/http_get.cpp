// GET over the network on Windows: WinHTTP, with the system's proxy settings.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win::sys {

namespace {

// Closes a WinHTTP handle when it goes out of scope.
struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET v) : h(v) {}
    ~Handle() {
        if (h) ::WinHttpCloseHandle(h);
    }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const { return h != nullptr; }
};

// The failure passed in is kept only for codes the switch doesn't know; a known code sets its own
// kind. A caller can therefore pass Other with GetLastError and still get TimedOut or Unreachable.
HttpResponse failed(HttpResponse::Failure failure, DWORD error) {
    HttpResponse r;
    r.failure = failure;
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: r.failure = HttpResponse::Failure::TimedOut; r.error = "the operation timed out"; break;
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_CONNECTION_ERROR:
            r.failure = HttpResponse::Failure::Unreachable;
            r.error = "the server cannot be reached (error " + std::to_string(error) + ")";
            break;
        case ERROR_WINHTTP_REDIRECT_FAILED:
            r.failure = HttpResponse::Failure::RedirectFailed;
            r.error = "the server redirected too often";
            break;
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        case ERROR_WINHTTP_INVALID_URL:
            r.failure = HttpResponse::Failure::BadAddress;
            r.error = "not an http or https address";
            break;
        default: r.error = "the request failed (error " + std::to_string(error) + ")"; break;
    }
    return r;
}

std::wstring queryText(HINTERNET request, DWORD what) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                          WINHTTP_NO_HEADER_INDEX);
    // The first call is meant to fail: with this error it has put the needed size in bytes,
    // terminator included, into size. A header that is absent gives another error and so an empty
    // text.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    // On success size no longer counts the terminator. For "text/html" the first call gives 20
    // bytes, the buffer gets 11 units, the second call gives 18 bytes, and 9 units remain.
    text.resize(size / sizeof(wchar_t));
    return text;
}

// One GET, redirects not followed; location receives a redirect's target.
HttpResponse getOnce(const std::u16string& wide, const HttpOptions& options, std::u16string& location) {
    using F = HttpResponse::Failure;
    const auto* wurl = reinterpret_cast<const wchar_t*>(wide.c_str());
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into the address itself instead of a
    // copy. These parts aren't zero-terminated, so the strings below are built with their lengths.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wurl, 0, 0, &parts)) return failed(F::BadAddress, ERROR_WINHTTP_INVALID_URL);
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return failed(F::BadAddress, ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    // The three handles close in reverse order: request, connection, session.
    Handle session(::WinHttpOpen(L"Tallyvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed(F::Other, ::GetLastError());
    // Each step gets the whole time-out: WinHTTP has no time-out for the request as a whole.
    const int timeout = static_cast<int>(std::max(1L, options.timeoutMs));
    ::WinHttpSetTimeouts(session.h, timeout, timeout, timeout, timeout);
    Handle connection(::WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
    if (!connection) return failed(F::Other, ::GetLastError());
    Handle request(::WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return failed(F::Other, ::GetLastError());
    DWORD off = WINHTTP_DISABLE_REDIRECTS;  // followed by networkGet, to http and https only
    ::WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    if (!::WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.h, nullptr))
        return failed(F::Other, ::GetLastError());

    HttpResponse r;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failed(F::Other, ::GetLastError());
    r.status = static_cast<long>(status);
    // Other statuses leave location empty, as does a redirect without a Location header, and
    // networkGet then returns the response as it is.
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        const std::wstring to = queryText(request.h, WINHTTP_QUERY_LOCATION);
        location.assign(to.begin(), to.end());
    }
    const std::wstring type = queryText(request.h, WINHTTP_QUERY_CONTENT_TYPE);
    r.contentType = com::toUtf8(std::u16string(type.begin(), type.end()));
    for (;;) {
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request.h, &available)) return failed(F::Other, ::GetLastError());
        if (available == 0) break;
        // Checked before the buffer grows. With maxBytes 1000 and 900 held, 100 more pass but 200
        // give TooLarge, and the part already read is dropped.
        if (r.body.size() + available > options.maxBytes) {
            HttpResponse big;
            big.failure = F::TooLarge;
            big.error = "the answer is larger than allowed";
            return big;
        }
        const std::size_t at = r.body.size();
        r.body.resize(at + available);
        DWORD read = 0;
        if (!::WinHttpReadData(request.h, r.body.data() + at, available, &read)) return failed(F::Other, ::GetLastError());
        // A read may bring less than was announced, so the unused tail is cut off.
        r.body.resize(at + read);
    }
    return r;
}

// A redirect's target against the address it came from: absolute, from the host's root,
// or beside the current path.
std::u16string resolve(const std::u16string& from, const std::u16string& to) {
    const auto scheme = to.find(u"://");
    if (scheme != std::u16string::npos && to.find_first_of(u"/?#") > scheme) return to;
    // Such a target goes back unchanged, and getOnce then refuses it as BadAddress.
    if (to.find(u':') != std::u16string::npos && to.find(u':') < to.find_first_of(u"/?#")) return to;  // mailto:, file:...
    const auto hostStart = from.find(u"://") + 3;
    const auto pathStart = std::min(from.find_first_of(u"/?#", hostStart), from.size());
    if (!to.empty() && to[0] == u'/') return from.substr(0, pathStart) + to;
    const auto lastSlash = from.find_last_of(u'/', from.find_first_of(u"?#", pathStart));
    const auto base = lastSlash == std::u16string::npos || lastSlash < pathStart ? from.substr(0, pathStart) + u"/"
                                                                                 : from.substr(0, lastSlash + 1);
    return base + to;
}

}  // namespace

// Follows redirects itself, one getOnce a hop, each with a new session and its own time-outs.
HttpResponse networkGet(const std::string& url, const HttpOptions& options) {
    std::u16string address = com::fromUtf8(url);
    for (int redirects = 0;; ++redirects) {
        std::u16string location;
        HttpResponse r = getOnce(address, options, location);
        // With maxRedirects 0 the caller receives the redirect response itself.
        if (!r.answered() || location.empty() || options.maxRedirects <= 0) return r;
        // With maxRedirects 2 up to three requests are made; if the third answer redirects again,
        // the result is RedirectFailed.
        if (redirects >= options.maxRedirects) {
            HttpResponse loop;
            loop.failure = HttpResponse::Failure::RedirectFailed;
            loop.error = "the server redirected too often";
            return loop;
        }
        // Resolved against the address just asked, not the first one, since a relative target
        // belongs to the latest hop.
        address = resolve(address, location);
    }
}

}  // namespace win::sys
