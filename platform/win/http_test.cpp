#include "platform/win/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace win {
namespace {

// A tiny HTTP server on 127.0.0.1 that answers by path; "/hang" reads the
// request and never answers.
class TestServer {
public:
    TestServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) std::abort();
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~TestServer() {
        stop_ = true;
        acceptor_.join();
        for (auto& t : workers_) t.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::lock_guard lock(m_);
            workers_.emplace_back([this, c] { serve(c); });
        }
    }

    static void sendAll(int c, const std::string& s) {
        std::size_t done = 0;
        while (done < s.size()) {
            ssize_t n = ::send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    void serve(int c) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string path;
        if (auto sp = request.find(' '); sp != std::string::npos)
            path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        auto answer = [&](const std::string& status, const std::string& headers, const std::string& body) {
            sendAll(c, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n" + headers + "\r\n" + body);
        };
        if (path == "/ok") {
            answer("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "En;Hi;Fr \xC3\xA9");
        } else if (path == "/empty") {
            answer("200 OK", "", "");
        } else if (path == "/missing") {
            answer("404 Not Found", "Content-Type: text/html\r\n", "<p>gone</p>");
        } else if (path == "/big") {
            answer("200 OK", "", std::string(1000, 'x'));
        } else if (path == "/redirect") {
            answer("302 Found", "Location: /ok\r\n", "");
        } else if (path == "/elsewhere") {
            answer("302 Found", "Location: file:///etc/passwd\r\n", "");
        } else if (path == "/utf16") {
            answer("200 OK", "", std::string("\xFF\xFE" "E\0n\0", 6));
        } else if (path == "/latin1") {
            answer("200 OK", "Content-Type: text/plain; charset=ISO-8859-1\r\n", "caf\xE9");
        } else if (path == "/hang") {
            // keep the connection until the client gives up
            while (!stop_) {
                pollfd p{c, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                if (::recv(c, buf, sizeof buf, 0) <= 0) break;
            }
        } else {
            answer("500 Internal Server Error", "", "unknown path");
        }
        ::close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> workers_;
};

// A port that nothing listens on.
std::string unreachableUrl() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/TVZ2.txt";
}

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
    HttpResponse r = httpGet(server.url("/hang"), shortWait);
    EXPECT_EQ(r.failure, F::TimedOut) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());

    r = httpGet(unreachableUrl(), shortWait);
    EXPECT_EQ(r.failure, F::Unreachable) << r.error;

    HttpOptions capped;
    capped.maxBytes = 100;
    r = httpGet(server.url("/big"), capped);
    EXPECT_EQ(r.failure, F::TooLarge) << r.error;
    EXPECT_TRUE(r.body.empty());
    capped.maxBytes = 1000;
    EXPECT_EQ(httpGet(server.url("/big"), capped).body.size(), 1000u);

    // a redirect may not lead away from http
    r = httpGet(server.url("/elsewhere"));
    EXPECT_FALSE(r.answered()) << r.status;

    for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "http://", "", "http://a b/"})
        EXPECT_EQ(httpGet(bad).failure, F::BadAddress) << bad;
}

TEST(HttpGet, HandlerAnswersInsteadOfTheNetwork) {
    std::vector<std::string> asked;
    setHttpHandler([&](const std::string& url, const HttpOptions&) {
        asked.push_back(url);
        HttpResponse r;
        r.status = 200;
        r.body = {'E', 'n'};
        return r;
    });
    EXPECT_EQ(text(httpGet("http://languages.invalid/TVZ2.txt").body), "En");
    EXPECT_EQ(httpGet("file:///x").failure, F::BadAddress);  // refused before the handler
    setHttpHandler(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"http://languages.invalid/TVZ2.txt"});
}

TEST(HttpGet, ResponseTextDecoding) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(decodeResponseText(bytes("h\xC3\xA9"), ""), u"h\u00e9");
    EXPECT_EQ(decodeResponseText(bytes("\xEF\xBB\xBFok"), "text/plain; charset=iso-8859-1"), u"ok");
    EXPECT_EQ(decodeResponseText(bytes(std::string("\xFF\xFE" "E\0n\0", 6)), ""), u"En");
    EXPECT_EQ(decodeResponseText(bytes(std::string("\xFE\xFF\0E\0n", 6)), ""), u"En");
    EXPECT_EQ(decodeResponseText(bytes(std::string("E\0n\0", 4)), "text/plain; charset=\"UTF-16\""), u"En");
    EXPECT_EQ(decodeResponseText(bytes("caf\xE9 \x80"), "text/plain;charset=windows-1252"), u"caf\u00e9 \u20ac");
    EXPECT_EQ(decodeResponseText({}, ""), u"");
}

TEST(ServerXmlHttp, SynchronousGet) {
    TestServer server;
    ServerXmlHttp req;
    EXPECT_THROW(req.status(), com::Error);
    EXPECT_THROW(req.send(), com::Error);
    EXPECT_THROW(req.open(u"POST", u"http://127.0.0.1/", false), com::Error);
    EXPECT_THROW(req.open(u"GET", u"http://127.0.0.1/", true), com::Error);

    req.open(u"GET", com::fromUtf8(server.url("/ok")), false);
    req.send();
    EXPECT_EQ(req.status(), 200);
    EXPECT_EQ(req.responseText(), u"En;Hi;Fr \u00e9");
    EXPECT_EQ(req.responseBody().size(), 11u);

    req.open(u"get", com::fromUtf8(server.url("/missing")));
    req.send();
    EXPECT_EQ(req.status(), 404);  // an error page is an answer too
    EXPECT_EQ(req.responseText(), u"<p>gone</p>");

    req.open(u"GET", com::fromUtf8(server.url("/utf16")));
    req.send();
    EXPECT_EQ(req.responseText(), u"En");
    req.open(u"GET", com::fromUtf8(server.url("/latin1")));
    req.send();
    EXPECT_EQ(req.responseText(), u"caf\u00e9");
}

TEST(ServerXmlHttp, SendWithoutAnAnswerRaises) {
    TestServer server;
    HttpOptions shortWait;
    shortWait.timeoutMs = 1000;
    struct Case {
        std::string url;
        long number;
    } cases[] = {
        {server.url("/hang"), -2147012894},
        {unreachableUrl(), -2147012867},
        {"mailto:someone@example.com", -2147012890},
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
        }
        EXPECT_THROW(req.responseText(), com::Error) << "nothing to read after a failed send";
    }
}

}  // namespace
}  // namespace win
