// A slow link for the benchmarks: a Unix socket that forwards to a server's socket and holds every
// chunk of bytes for a fixed delay in each direction, counting the round trips.
//
//   delay_proxy FOLDER SERVER_SOCKET DELAY_MS COUNT_FILE [SECONDS]
// listens on FOLDER/.s.PGSQL.5432 (so that libpq's host=FOLDER port=5432 reaches it) and forwards
// each connection to SERVER_SOCKET. Each direction is a queue of chunks stamped with the time they
// may go on: bytes keep their order, and a stream of chunks is delayed, not serialised. A round
// trip is a turn of the traffic from client->server to server->client on one connection; the sum
// over all connections is rewritten into COUNT_FILE at each turn, and printed at the end. It ends
// by itself when its standard input ends or brings anything (the benchmark that started it closed
// it or ended), on SIGTERM or SIGINT, or after SECONDS (3600 unless given). At most 16
// connections at a time, and at most 8 MiB held in each direction of each (reading stops until
// the queue drains).
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxLinks = 16, kMaxQueued = 8 << 20, kReadBytes = 64 << 10;

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// Bytes read from one end, waiting for their time to be written to the other.
struct Direction {
    std::deque<Chunk> queue;
    size_t queued = 0;
    bool ended = false;   // the source sent its last byte
    bool shut = false;    // and the other end has been told
    bool blocked = false; // the last write would have waited
};

struct Link {
    Fd client, server;
    Direction up, down; // client->server, server->client
    bool lastUp = false;
    bool failed = false;
};

struct Proxy {
    Clock::duration delay;
    std::string serverPath;
    Fd listener, signals, count;
    long long roundTrips = 0;
    std::vector<std::unique_ptr<Link>> links;
};

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "delay_proxy: %s: %s\n", why.c_str(), std::strerror(errno));
    std::exit(1);
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        errno = ENAMETOOLONG;
        die(path);
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

int listenOn(const std::string& path) {
    sockaddr_un a = socketAddress(path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0)
        die("cannot listen on " + path);
    return fd;
}

int connectTo(const std::string& path) {
    sockaddr_un a = socketAddress(path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int signalsFd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) die("cannot block the signals");
    int fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (fd < 0) die("cannot read the signals");
    return fd;
}

void writeCount(Proxy& p) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%20lld\n", p.roundTrips);
    if (pwrite(p.count.fd, text, size_t(n), 0) != n) die("cannot write the count");
}

void accept(Proxy& p) {
    Fd client(accept4(p.listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (client.fd < 0) return;
    Fd server(connectTo(p.serverPath));
    if (server.fd < 0) return; // the client sees its connection end
    auto link = std::make_unique<Link>();
    std::swap(link->client.fd, client.fd);
    std::swap(link->server.fd, server.fd);
    p.links.push_back(std::move(link));
}

// Reads what `from` has sent into `d`, stamped with its time to go on; the
// bytes read, 0 at its end.
ssize_t readInto(Proxy& p, int from, Direction& d) {
    std::string buffer(kReadBytes, '\0');
    ssize_t n = recv(from, &buffer[0], buffer.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return -1;
    if (n <= 0) {
        d.ended = true;
        return 0;
    }
    buffer.resize(size_t(n));
    d.queue.push_back({Clock::now() + p.delay, std::move(buffer)});
    d.queued += size_t(n);
    return n;
}

void readSide(Proxy& p, Link& l, bool up) {
    ssize_t n = up ? readInto(p, l.client.fd, l.up) : readInto(p, l.server.fd, l.down);
    if (n <= 0) return;
    if (!up && l.lastUp) {
        ++p.roundTrips;
        writeCount(p);
    }
    l.lastUp = up;
}

// Writes the chunks of `d` whose time has come to `to`; false when the link failed.
bool flush(Direction& d, int to, Clock::time_point now) {
    d.blocked = false;
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Chunk& c = d.queue.front();
        ssize_t n = send(to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            d.blocked = true;
            return true;
        }
        if (n < 0) return false;
        c.sent += size_t(n);
        d.queued -= size_t(n);
        if (c.sent == c.bytes.size()) d.queue.pop_front();
    }
    if (d.ended && d.queue.empty() && !d.shut) {
        shutdown(to, SHUT_WR);
        d.shut = true;
    }
    return true;
}

bool finished(const Link& l) {
    return l.failed || (l.up.shut && l.down.shut);
}

short wanted(const Direction& from, const Direction& to) {
    short events = 0;
    if (!from.ended && from.queued < kMaxQueued) events |= POLLIN;
    if (to.blocked) events |= POLLOUT;
    return events;
}

// The time until the first chunk is due, at most `limit`.
timespec untilDue(const Proxy& p, Clock::duration limit) {
    Clock::time_point now = Clock::now(), first = now + limit;
    for (const auto& l : p.links)
        for (const Direction* d : {&l->up, &l->down})
            if (!d->queue.empty() && !d->blocked && d->queue.front().due < first)
                first = d->queue.front().due;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(first - now).count();
    if (ns < 0) ns = 0;
    return {time_t(ns / 1000000000), long(ns % 1000000000)};
}

void serveLink(Proxy& p, Link& l, const pollfd& client, const pollfd& server) {
    if (client.revents & (POLLIN | POLLHUP | POLLERR)) readSide(p, l, true);
    if (server.revents & (POLLIN | POLLHUP | POLLERR)) readSide(p, l, false);
    Clock::time_point now = Clock::now();
    if (!flush(l.up, l.server.fd, now) || !flush(l.down, l.client.fd, now)) l.failed = true;
}

// One wait and what it found; false when it is time to stop.
bool turn(Proxy& p, Clock::time_point end) {
    std::vector<pollfd> fds = {{0, POLLIN, 0},
                               {p.signals.fd, POLLIN, 0},
                               {p.listener.fd, short(p.links.size() < kMaxLinks ? POLLIN : 0), 0}};
    for (const auto& l : p.links) { // an end with nothing to wait for is left out
        short client = wanted(l->up, l->down), server = wanted(l->down, l->up);
        fds.push_back({client ? l->client.fd : -1, client, 0});
        fds.push_back({server ? l->server.fd : -1, server, 0});
    }
    timespec wait = untilDue(p, std::chrono::seconds(1));
    if (ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) die("cannot wait");
    if (fds[0].revents || fds[1].revents || Clock::now() >= end) return false;
    for (size_t k = 0; k < p.links.size(); ++k)
        serveLink(p, *p.links[k], fds[3 + 2 * k], fds[4 + 2 * k]);
    for (size_t k = p.links.size(); k-- > 0;)
        if (finished(*p.links[k])) p.links.erase(p.links.begin() + long(k));
    if (fds[2].revents & POLLIN) accept(p); // after the links that fds describes
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: delay_proxy FOLDER SERVER_SOCKET DELAY_MS COUNT_FILE [SECONDS]\n",
                   stderr);
        return 2;
    }
    Proxy p;
    p.delay = std::chrono::microseconds(long(std::atof(argv[3]) * 1000));
    p.serverPath = argv[2];
    p.signals.fd = signalsFd();
    p.count.fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (p.count.fd < 0) die(argv[4]);
    writeCount(p);
    std::string listening = std::string(argv[1]) + "/.s.PGSQL.5432";
    p.listener.fd = listenOn(listening);
    Clock::time_point end =
        Clock::now() + std::chrono::seconds(argc == 6 ? std::atol(argv[5]) : 3600);
    while (turn(p, end)) {
    }
    unlink(listening.c_str());
    std::printf("%lld\n", p.roundTrips);
    return 0;
}
