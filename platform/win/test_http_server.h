#pragma once
// Test code only: a tiny HTTP server on 127.0.0.1 that answers each request by its path
// from a table the test gives. A path not in the table gets a 500 "unknown path"; "/hang"
// reads the request and never answers, so that a client runs into its time-out.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wintest {

// The few socket calls that differ between the two systems.
namespace sock {
#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kInvalid = INVALID_SOCKET;
constexpr int kNoSignal = 0;
inline void start() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
inline void close(Socket s) { ::closesocket(s); }
inline bool readable(Socket s, int ms) {
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, ms) > 0;
}
#else
using Socket = int;
constexpr Socket kInvalid = -1;
constexpr int kNoSignal = MSG_NOSIGNAL;
inline void start() {}
inline void close(Socket s) { ::close(s); }
inline bool readable(Socket s, int ms) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}
#endif
}  // namespace sock

// What the server sends for a path: the status line's code and reason, header lines
// (each ending in CRLF) and the body.
struct HttpReply {
    std::string status;
    std::string headers;
    std::string body;
};

class TestHttpServer {
public:
    explicit TestHttpServer(std::map<std::string, HttpReply> replies) : replies_(std::move(replies)) {
        sock::start();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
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
    ~TestHttpServer() {
        stop_ = true;
        acceptor_.join();
        for (auto& t : workers_) t.join();
        sock::close(fd_);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void acceptLoop() {
        while (!stop_) {
            if (!sock::readable(fd_, 20)) continue;
            sock::Socket c = ::accept(fd_, nullptr, nullptr);
            if (c == sock::kInvalid) continue;
            std::lock_guard lock(m_);
            workers_.emplace_back([this, c] { serve(c); });
        }
    }

    static void sendAll(sock::Socket c, const std::string& s) {
        std::size_t done = 0;
        while (done < s.size()) {
            auto n = ::send(c, s.data() + done, static_cast<int>(s.size() - done), sock::kNoSignal);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    void serve(sock::Socket c) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            if (!sock::readable(c, 20)) continue;
            auto n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string path;
        if (auto sp = request.find(' '); sp != std::string::npos)
            path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        auto answer = [&](const HttpReply& r) {
            sendAll(c, "HTTP/1.1 " + r.status + "\r\nContent-Length: " + std::to_string(r.body.size()) +
                           "\r\nConnection: close\r\n" + r.headers + "\r\n" + r.body);
        };
        if (path == "/hang") {
            // keep the connection until the client gives up
            while (!stop_) {
                if (!sock::readable(c, 20)) continue;
                if (::recv(c, buf, sizeof buf, 0) <= 0) break;
            }
        } else if (auto it = replies_.find(path); it != replies_.end()) {
            answer(it->second);
        } else {
            answer({"500 Internal Server Error", "", "unknown path"});
        }
        sock::close(c);
    }

    const std::map<std::string, HttpReply> replies_;
    sock::Socket fd_ = sock::kInvalid;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> workers_;
};

// An address on a port that nothing listens on.
inline std::string unreachableUrl(const std::string& path) {
    sock::start();
    sock::Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    sock::close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + path;
}

}  // namespace wintest
