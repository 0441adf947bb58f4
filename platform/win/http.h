#pragma once
// Synchronous HTTP GET (libcurl), and the request object the add-in creates
// for a download, which behaves like the server-side XML HTTP request: open,
// send, then status and the response.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win {

struct HttpOptions {
    long timeoutMs = 30000;                // whole request, connection included
    std::size_t maxBytes = 16u << 20;      // a larger body fails the request (tooLarge)
    int maxRedirects = 5;                  // redirects are followed, to http/https only
};

struct HttpResponse {
    // RedirectFailed: more redirects than maxRedirects (a loop, for one).
    enum class Failure { None, BadAddress, Unreachable, TimedOut, TooLarge, RedirectFailed, Other };
    Failure failure = Failure::None;       // None: an answer came (any status)
    long status = 0;                       // the HTTP status code; 0 without an answer
    std::vector<std::uint8_t> body;        // the body bytes as received
    std::string contentType;               // the Content-Type header, "" when absent
    std::string error;                     // why it failed, for messages; "" on an answer
    bool answered() const { return failure == Failure::None; }
};

// GET of an http:// or https:// address. Never throws for network trouble: the
// failure is in the result. Any other scheme is BadAddress.
HttpResponse httpGet(const std::string& url, const HttpOptions& options = {});

// With a handler set, httpGet (and the request object) call it instead of the
// network, so that tests and the host can answer downloads themselves. An empty
// handler restores the network.
using HttpHandler = std::function<HttpResponse(const std::string& url, const HttpOptions& options)>;
void setHttpHandler(HttpHandler handler);

// The body as text: by its byte-order mark (UTF-8, UTF-16LE/BE), else by the
// charset of the Content-Type (utf-8, utf-16, iso-8859-1/windows-1252), else UTF-8.
std::u16string decodeResponseText(const std::vector<std::uint8_t>& body, const std::string& contentType);

// The request object. Errors are raised as com::Error, as the object raises them:
// a method other than GET or an asynchronous open: 5; send before open, or
// status/response before a successful send: -2147483638 (0x8000000A, data not
// yet available); a send that gets no answer: -2147012894 (0x80072EE2) for a
// time-out, -2147012890 (0x80072EE6) for an address that is not http/https,
// -2147012740 (0x80072F7C, the redirection failed) for too many redirects,
// -2147012867 (0x80072EFD, cannot connect) for the rest (unreachable, answer
// too large), with the reason in the description. Any status is an answer.
class ServerXmlHttp {
public:
    explicit ServerXmlHttp(HttpOptions options = {}) : options_(options) {}
    void open(const std::u16string& method, const std::u16string& url, bool async = false);
    void send();
    long status() const;
    std::u16string responseText() const;
    const std::vector<std::uint8_t>& responseBody() const;

private:
    HttpOptions options_;
    std::string url_;
    bool opened_ = false;
    bool sent_ = false;
    HttpResponse response_;
};

}  // namespace win
