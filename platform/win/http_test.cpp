/*
 * Checks fetching, failure reporting and text decoding, mostly against a local server that gives a
 * fixed answer for each path. Failures are looked at from two sides: as a Failure value returned
 * by httpGet, and as the error number raised by the request object's send. One test installs a
 * handler for the whole program and has to remove it again, or the tests after it would no longer
 * reach the server.
 */
#include "platform/win/http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/test_http_server.h"
#include "platform/win/test_util.h"

namespace win {
namespace {

// The local server with the answers these tests ask for.
class TestServer : public wintest::TestHttpServer {
public:
    // The UTF-16 literal is split after \xFE because a hex escape swallows every hex digit that
    // follows, and E is one. The explicit length 6 keeps the zero bytes, which would otherwise end
    // the string.
    TestServer()
        : TestHttpServer({
              {"/ok", {"200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "En;Hi;Fr \xC3\xA9"}},
              {"/empty", {"200 OK", "", ""}},
              {"/missing", {"404 Not Found", "Content-Type: text/html\r\n", "<p>gone</p>"}},
              {"/big", {"200 OK", "", std::string(1000, 'x')}},
              {"/redirect", {"302 Found", "Location: /ok\r\n", ""}},
              {"/elsewhere", {"302 Found", "Location: file:///etc/passwd\r\n", ""}},
              {"/loop", {"302 Found", "Location: /loop\r\n", ""}},
              {"/utf16", {"200 OK", "", std::string("\xFF\xFE" "E\0n\0", 6)}},
              {"/latin1", {"200 OK", "Content-Type: text/plain; charset=ISO-8859-1\r\n", "caf\xE9"}},
          }) {}
};

std::string unreachableUrl() { return wintest::unreachableUrl("/TVZ2.txt"); }

// Copies byte for byte without decoding, so the comparisons see the body exactly as it was
// received.
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

using F = HttpResponse::Failure;

TEST(HttpGet, AnswersWithStatusAndBody) {
    TestServer server;
    struct Case {
        std::string path;
        long status;
        std::string body;
    } cases[] = {
        {"/ok", 200, "En;Hi;Fr \xC3\xA9"},
        {"/empty", 200, ""},
        {"/missing", 404, "<p>gone</p>"},
        {"/redirect", 200, "En;Hi;Fr \xC3\xA9"},
    };
    // A 404 still has failure None, and /redirect reports the status and body of /ok, the last
    // answer in the chain, rather than its own 302.
    for (const auto& c : cases) {
        HttpResponse r = httpGet(server.url(c.path));
        EXPECT_EQ(r.failure, F::None) << c.path << ": " << r.error;
        EXPECT_TRUE(r.answered());
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(text(r.body), c.body) << c.path;
    }
    EXPECT_EQ(httpGet(server.url("/ok")).contentType, "text/plain; charset=utf-8");
}

TEST(HttpGet, FailuresComeBackAsResults) {
    TestServer server;
    HttpOptions shortWait;
    shortWait.timeoutMs = 1000;
    HttpResponse r = httpGet(unreachableUrl(), shortWait);
    EXPECT_EQ(r.failure, F::Unreachable) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());

    HttpOptions capped;
    capped.maxBytes = 100;
    // The body has 1000 bytes: a cap of 100 fails and leaves no partial body behind, while a cap
    // of exactly 1000 passes, so the limit itself is allowed.
    r = httpGet(server.url("/big"), capped);
    EXPECT_EQ(r.failure, F::TooLarge) << r.error;
    EXPECT_TRUE(r.body.empty());
    capped.maxBytes = 1000;
    EXPECT_EQ(httpGet(server.url("/big"), capped).body.size(), 1000u);

    // a redirect may not lead away from http
    r = httpGet(server.url("/elsewhere"));
    // Only the absence of an answer is checked here; the kind of failure is left open.
    EXPECT_FALSE(r.answered()) << r.status;

    // a redirect loop is a failed redirection, not an unreachable server
    r = httpGet(server.url("/loop"));
    // /loop points to itself, so any redirect limit is used up. The exact text matters because the
    // request object puts it into its error description.
    EXPECT_EQ(r.failure, F::RedirectFailed) << r.error;
    EXPECT_EQ(r.error, "the server redirected too often");
    EXPECT_EQ(r.status, 0);

    for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "http://", "", "http://a b/"})
        EXPECT_EQ(httpGet(bad).failure, F::BadAddress) << bad;
}

TEST(HttpGet, HandlerAnswersInsteadOfTheNetwork) {
    std::vector<std::string> asked;
    // The handler holds a reference to the local vector, so it must be removed before this test
    // returns.
    setHttpHandler([&](const std::string& url, const HttpOptions&) {
        asked.push_back(url);
        HttpResponse r;
        r.status = 200;
        r.body = {'E', 'n'};
        return r;
    });
    EXPECT_EQ(text(httpGet("http://languages.invalid/TVZ2.txt").body), "En");
    EXPECT_EQ(httpGet("file:///x").failure, F::BadAddress);  // refused before the handler
    // The checks above are EXPECT, which do not end the test, so the handler is removed even when
    // one of them fails.
    setHttpHandler(nullptr);
    // One entry only: the file: address never got as far as the handler.
    EXPECT_EQ(asked, std::vector<std::string>{"http://languages.invalid/TVZ2.txt"});
}

TEST(HttpGet, ResponseTextDecoding) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(decodeResponseText(bytes("h\xC3\xA9"), ""), u"h\u00e9");
    // The mark decides against the declared charset, and it is not part of the text.
    EXPECT_EQ(decodeResponseText(bytes("\xEF\xBB\xBFok"), "text/plain; charset=iso-8859-1"), u"ok");
    EXPECT_EQ(decodeResponseText(bytes(std::string("\xFF\xFE" "E\0n\0", 6)), ""), u"En");
    EXPECT_EQ(decodeResponseText(bytes(std::string("\xFE\xFF\0E\0n", 6)), ""), u"En");
    // No mark here, so the charset decides; its quotes and capitals must not matter.
    EXPECT_EQ(decodeResponseText(bytes(std::string("E\0n\0", 4)), "text/plain; charset=\"UTF-16\""), u"En");
    // 0x80 tells windows-1252 from strict Latin-1, where it would be a control character instead
    // of the euro sign.
    EXPECT_EQ(decodeResponseText(bytes("caf\xE9 \x80"), "text/plain;charset=windows-1252"), u"caf\u00e9 \u20ac");
    EXPECT_EQ(decodeResponseText({}, ""), u"");
}

TEST(ServerXmlHttp, SynchronousGet) {
    TestServer server;
    ServerXmlHttp req;
    // A new object has neither been opened nor sent, so both reading and sending raise.
    EXPECT_THROW(req.status(), com::Error);
    EXPECT_THROW(req.send(), com::Error);
    EXPECT_THROW(req.open(u"POST", u"http://127.0.0.1/", false), com::Error);
    EXPECT_THROW(req.open(u"GET", u"http://127.0.0.1/", true), com::Error);

    req.open(u"GET", com::fromUtf8(server.url("/ok")), false);
    req.send();
    EXPECT_EQ(req.status(), 200);
    EXPECT_EQ(req.responseText(), u"En;Hi;Fr \u00e9");
    // 11 bytes but 10 characters: the é takes two bytes in UTF-8.
    EXPECT_EQ(req.responseBody().size(), 11u);

    // The same object is used again. The method name is matched without regard to case, and open
    // discards the previous response.
    req.open(u"get", com::fromUtf8(server.url("/missing")));
    req.send();
    EXPECT_EQ(req.status(), 404);  // an error page is an answer too
    EXPECT_EQ(req.responseText(), u"<p>gone</p>");

    // This answer has no Content-Type, so the byte-order mark alone selects UTF-16.
    req.open(u"GET", com::fromUtf8(server.url("/utf16")));
    req.send();
    EXPECT_EQ(req.responseText(), u"En");
    req.open(u"GET", com::fromUtf8(server.url("/latin1")));
    req.send();
    EXPECT_EQ(req.responseText(), u"caf\u00e9");
}

TEST(HttpGet, AServerThatNeverAnswersTimesOut) {
    if (wintest::underWine()) GTEST_SKIP() << "Wine's WinHTTP ignores its time-outs: the request would wait forever";
    TestServer server;
    HttpOptions shortWait;
    shortWait.timeoutMs = 1000;
    // The limit of 1000 ms covers the whole request, so a server that accepts the connection and
    // then stays silent also runs into it.
    HttpResponse r = httpGet(server.url("/hang"), shortWait);
    EXPECT_EQ(r.failure, F::TimedOut) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());

    ServerXmlHttp req(shortWait);
    req.open(u"GET", com::fromUtf8(server.url("/hang")));
    try {
        req.send();
        ADD_FAILURE() << "no error for a time-out";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), -2147012894);
    }
}

TEST(ServerXmlHttp, SendWithoutAnAnswerRaises) {
    TestServer server;
    HttpOptions shortWait;
    shortWait.timeoutMs = 1000;
    struct Case {
        std::string url;
        long number;
    } cases[] = {
        {unreachableUrl(), -2147012867},
        {"mailto:someone@example.com", -2147012890},
        {server.url("/loop"), -2147012740},
    };
    for (const auto& c : cases) {
        ServerXmlHttp req(shortWait);
        req.open(u"GET", com::fromUtf8(c.url));
        try {
            req.send();
            ADD_FAILURE() << "no error for " << c.url;
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.url;
            EXPECT_FALSE(e.description().empty());
            if (c.number == -2147012740) {
                // The first half of the text comes from send, the second from the error in the
                // result.
                EXPECT_EQ(e.description(), u"The redirection failed: the server redirected too often");
            }
        }
        EXPECT_THROW(req.responseText(), com::Error) << "nothing to read after a failed send";
    }
}

}  // namespace
}  // namespace win
