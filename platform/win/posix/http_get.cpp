// GET over the network on Linux: libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/win/system.h"

namespace win::sys {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so no handle is
    // created before the library is ready.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// body points to the vector in the result under construction, which must outlive the transfer; cap
// is the largest size it may reach, in bytes.
struct Sink {
    std::vector<std::uint8_t>* body;
    std::size_t cap;
    bool overflow = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    // With a cap of 100 and 90 bytes held, a block of 20 would make 110 and is refused whole.
    // Returning less than n makes libcurl end with CURLE_WRITE_ERROR, and overflow records that
    // the cap was the reason.
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // stops the transfer
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

// The loopback addresses never go through a proxy, whatever the environment says.
std::string noProxyList() {
    // The list set through CURLOPT_NOPROXY replaces the one libcurl takes from the environment, so
    // the variables are appended here by hand to stay in force.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name); v && *v) {
            list += ",";
            list += v;
        }
    }
    return list;
}

}  // namespace

HttpResponse networkGet(const std::string& url, const HttpOptions& options) {
    HttpResponse r;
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
    // libcurl takes 0 as no limit at all, so the shortest time passed on is 1 ms.
    long timeout = std::max(1L, options.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With maxRedirects at 0 nothing is followed, and a 302 comes back as an ordinary answer with
    // status 302.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options.maxRedirects)));
    // Stops early when the server announces too large a size; a body of unannounced length is
    // caught by the count in onData.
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
        // The string belongs to the handle, so it is copied before the cleanup below.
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
            // A write error arises when onData refuses a block, and the flag tells whether that
            // was due to the cap.
            case CURLE_WRITE_ERROR: r.failure = sink.overflow ? F::TooLarge : F::Other; break;
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT: r.failure = F::BadAddress; break;
            default: r.failure = F::Other; break;
        }
        // The two fixed texts come first, so they do not depend on libcurl's wording. Otherwise
        // its detailed message is used, or the general one for the code if the buffer is empty.
        r.error = r.failure == F::TooLarge         ? std::string("the answer is larger than allowed")
                  : r.failure == F::RedirectFailed ? std::string("the server redirected too often")
                  : *errbuf                        ? std::string(errbuf)
                                                   : std::string(curl_easy_strerror(rc));
        // Bytes may have arrived before the failure; they are dropped so that a failed result
        // never carries part of a body.
        r.body.clear();
        r.status = 0;
    }
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace win::sys
