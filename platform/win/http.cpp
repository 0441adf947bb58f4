#include "platform/win/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace win {

namespace {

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

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

struct Sink {
    std::vector<std::uint8_t>* body;
    std::size_t cap;
    bool overflow = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // stops the transfer
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

// The loopback addresses never go through a proxy, whatever the environment says.
std::string noProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name); v && *v) {
            list += ",";
            list += v;
        }
    }
    return list;
}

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
            lock.unlock();
            return h(url, options);
        }
    }
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.failure = HttpResponse::Failure::Other;
        r.error = "the HTTP client could not start";
        return r;
    }
    Sink sink{&r.body, options.maxBytes};
    std::string noProxy = noProxyList();
    char errbuf[CURL_ERROR_SIZE] = {};
    long timeout = std::max(1L, options.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options.maxRedirects)));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tallyvane");

    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* ct = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) r.contentType = ct;
    } else {
        using F = HttpResponse::Failure;
        switch (rc) {
            case CURLE_OPERATION_TIMEDOUT: r.failure = F::TimedOut; break;
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY: r.failure = F::Unreachable; break;
            case CURLE_FILESIZE_EXCEEDED: r.failure = F::TooLarge; break;
            case CURLE_TOO_MANY_REDIRECTS: r.failure = F::RedirectFailed; break;
            case CURLE_WRITE_ERROR: r.failure = sink.overflow ? F::TooLarge : F::Other; break;
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT: r.failure = F::BadAddress; break;
            default: r.failure = F::Other; break;
        }
        r.error = r.failure == F::TooLarge         ? std::string("the answer is larger than allowed")
                  : r.failure == F::RedirectFailed ? std::string("the server redirected too often")
                  : *errbuf                        ? std::string(errbuf)
                                                   : std::string(curl_easy_strerror(rc));
        r.body.clear();
        r.status = 0;
    }
    curl_easy_cleanup(curl);
    return r;
}

std::u16string decodeResponseText(const std::vector<std::uint8_t>& b, const std::string& contentType) {
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return com::fromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3));
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return utf16(b, 2, false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return utf16(b, 2, true);
    std::string ct = contentType;
    std::transform(ct.begin(), ct.end(), ct.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string charset;
    if (auto p = ct.find("charset="); p != std::string::npos) {
        charset = ct.substr(p + 8);
        charset = charset.substr(0, charset.find_first_of("; \t"));
        charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    }
    if (charset == "utf-16" || charset == "utf-16le") return utf16(b, 0, false);
    if (charset == "utf-16be") return utf16(b, 0, true);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252" || charset == "us-ascii")
        return latin1(b, 0);
    return com::fromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void ServerXmlHttp::open(const std::u16string& method, const std::u16string& url, bool async) {
    if (!com::equalsNoCase(method, u"GET") || async) com::raiseError(com::errInvalidCall);
    url_ = com::toUtf8(url);
    opened_ = true;
    sent_ = false;
    response_ = HttpResponse();
}

void ServerXmlHttp::send() {
    if (!opened_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    response_ = httpGet(url_, options_);
    opened_ = false;  // a further send needs a new open
    using F = HttpResponse::Failure;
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

const std::vector<std::uint8_t>& ServerXmlHttp::responseBody() const {
    if (!sent_) com::raiseError(kNotYetAvailable, u"The data necessary to complete this operation is not yet available.");
    return response_.body;
}

}  // namespace win
