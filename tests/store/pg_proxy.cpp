// Test proxy in front of a PostgreSQL server's socket that fails one chosen statement.
//
//   pg_proxy LISTEN_DIR SERVER_SOCKET MODE KIND N
//
// listens on LISTEN_DIR/.s.PGSQL.5432 and passes every connection through to
// the unix socket SERVER_SOCKET, until the Nth statement (counted over all
// connections) of kind KIND: a prepared statement of that name being run, or
// a statement of exactly that text run unprepared. MODE says what becomes of it:
//   request  the statement is not passed on; both connections are closed
//   answer   the statement runs; its answer is dropped and both are closed
//   hold     the statement runs; its answer is dropped and the connection
//            stays open without a word (a network that stopped carrying)
//   cut      as answer, and every later connection is closed at once (a
//            server that cannot be reached any more)
// A KIND that no statement has fails none. The round trips so far (turns of
// the traffic of a connection from the client to the server's answer, over
// all connections) are kept in LISTEN_DIR/round-trips, written before the
// answer that makes one is passed on.
// Prints "ready" when it listens; runs until it is killed.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Settings {
    std::string server, mode, kind, counted;
    int nth = 1;
};

std::mutex turnsLock;
long long turns = 0; // round trips so far, over all connections

void countTurn(const Settings& settings) {
    std::lock_guard<std::mutex> hold(turnsLock);
    std::ofstream(settings.counted, std::ios::trunc) << ++turns << "\n";
}

std::atomic<int> seen{0};     // statements of the kind so far, over all connections
std::atomic<bool> cut{false}; // no more connections are passed through

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

int listenOn(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    unlink(path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16))
        return -1;
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint32_t bigEndian(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// The length of the first whole message in `b` (typed: type byte and length;
// untyped, before the start-up: length only), or 0 when it is not all there.
size_t wholeMessage(const std::string& b, bool typed) {
    size_t head = typed ? 1 : 0;
    if (b.size() < head + 4) return 0;
    size_t length = head + bigEndian(b, head);
    return b.size() >= length ? length : 0;
}

// True when a client message runs a statement of the kind: Bind names the
// prepared statement after the portal's name; Parse of the unnamed statement
// and Query hold the text.
bool ofKind(const std::string& m, const std::string& kind) {
    if (m[0] == 'Q') return std::string(m.c_str() + 5) == kind;
    size_t second = m.find('\0', 5) + 1;
    if (second >= m.size()) return false;
    if (m[0] == 'P') return m[5] == '\0' && std::string(m.c_str() + second) == kind;
    return m[0] == 'B' && std::string(m.c_str() + second) == kind;
}

// One client connection and its server connection.
struct Pair {
    const Settings& settings;
    int client, server;
    std::string fromClient, fromServer;
    bool started = false;  // past the untyped start-up packets
    bool dropping = false; // the chosen statement went through: answers are dropped
    bool asked = false;    // the client sent bytes since the server last answered

    // Passes on the client's whole messages; false when the pair ends.
    bool clientMessages() {
        for (size_t n; (n = wholeMessage(fromClient, started)) > 0;) {
            std::string m = fromClient.substr(0, n);
            fromClient.erase(0, n);
            if (!started) {
                uint32_t code = bigEndian(m, 4);
                started = code != 80877103 && code != 80877104; // not an SSL or GSS request
            } else if (!dropping && ofKind(m, settings.kind) && ++seen == settings.nth) {
                if (settings.mode == "request") return false;
                cut = settings.mode == "cut";
                dropping = true;
            }
            if (!sendAll(server, m)) return false;
        }
        return true;
    }
    // Passes on the server's bytes, or drops them up to the end of the answer.
    bool serverBytes() {
        if (asked) countTurn(settings);
        asked = false;
        if (!dropping) {
            bool ok = sendAll(client, fromServer);
            fromServer.clear();
            return ok;
        }
        for (size_t n; (n = wholeMessage(fromServer, true)) > 0;) {
            bool ready = fromServer[0] == 'Z';
            fromServer.erase(0, n);
            if (ready && settings.mode != "hold") return false;
        }
        return true;
    }
    void run() {
        char buffer[65536];
        for (;;) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) break;
            bool fromClientSide = p[0].revents != 0;
            int from = fromClientSide ? client : server;
            ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0) break;
            std::string& into = fromClientSide ? fromClient : fromServer;
            into.append(buffer, static_cast<size_t>(n));
            asked = asked || (fromClientSide && started);
            if (!(fromClientSide ? clientMessages() : serverBytes())) break;
        }
        close(client);
        close(server);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: pg_proxy LISTEN_DIR SERVER_SOCKET request|answer|hold|cut "
                             "KIND N\n");
        return 2;
    }
    static Settings settings{argv[2], argv[3], argv[4], std::string(argv[1]) + "/round-trips",
                             std::atoi(argv[5])};
    int listener = listenOn(std::string(argv[1]) + "/.s.PGSQL.5432");
    if (listener < 0) {
        std::perror("pg_proxy: listen");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        if (cut) {
            close(client);
            continue;
        }
        int server = connectTo(settings.server);
        if (server < 0) {
            close(client);
            continue;
        }
        std::thread([client, server] { Pair{settings, client, server, "", ""}.run(); }).detach();
    }
}
