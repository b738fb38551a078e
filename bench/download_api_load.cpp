// The load client of bench/download_api_latency.sh: CLIENTS threads that each add and remove ROUNDS
// download tasks through a local API on 127.0.0.1:PORT, one connection per call, while one more thread
// polls "/state/ok" every 10 ms; once done it prints the latencies in milliseconds as
// "poll_p50 poll_p99 poll_max polls add_p99 add_max remove_p99 remove_max errors".
// Usage: download_api_load PORT CLIENTS ROUNDS HOME REMOVE_TARGET|-

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// millis is set even when the connection fails; body is filled only by a 200 reply with a complete
// head.
struct Reply {
    double millis = 0;
    std::string body;
};

Reply call(int port, const std::string& target) {
    // Covers everything from creating the socket to closing it, so the latency includes the
    // connection set-up and the wait for the server to close.
    const auto start = Clock::now();
    Reply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[16384];
        ssize_t count = 0;
        while ((count = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
            raw.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    reply.millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const size_t blank = raw.find("\r\n\r\n");
    // Any other status leaves the body empty. The callers look for a text in the body, so an HTTP
    // error and a failed connection both count as errors without a separate check.
    if (raw.rfind("HTTP/1.1 200", 0) == 0 && blank != std::string::npos)
        reply.body = raw.substr(blank + 4);
    return reply;
}

std::string encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 50 values and a share of 0.99 the index is 49, the last one, so p99 equals the maximum
    // in small samples. The cap keeps a share of 1 inside the list.
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(static_cast<double>(values.size()) * share))];
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS ROUNDS HOME REMOVE_TARGET|-\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    const std::string home = argv[4];
    const std::string removeFirst = argv[5];

    // Guards the three latency vectors; the error count and the loading flag are atomic and need
    // no lock.
    std::mutex mutex;
    std::vector<double> polls, adds, removes;
    std::atomic<int> errors{0};
    std::atomic<bool> loading{true};
    // The 10 ms pause follows each reply, so a slow API also gives fewer polls. The lock is taken
    // only after the call has returned, so polling doesn't hold up the clients.
    std::thread poller([&] {
        while (loading) {
            Reply reply = call(port, "/state/ok");
            {
                std::lock_guard<std::mutex> lock(mutex);
                polls.push_back(reply.millis);
            }
            if (!endsWith(reply.body, "OK"))
                ++errors;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Gives the poller a head start, so the first polls are made before this program adds any
    // load.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::thread> workers;
    for (int c = 0; c < clients; ++c) {
        // The client number is captured by value because the loop goes on changing c while the
        // threads run.
        workers.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r) {
                // Client 0 in round 3 uses "c0r3", so no two threads touch the same task or file.
                const std::string task = "c" + std::to_string(c) + "r" + std::to_string(r);
                Reply added =
                    call(port, "/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=" + task +
                                   "&url=" + encoded("http://127.0.0.1:9/" + task + ".mp4") +
                                   "&filepath=" + encoded(home + "/" + task + ".mp4"));
                Reply removed = call(port, "/download/remove?del_file=1&taskid=" + task);
                // A pair counts as one error even if both its calls fail, and its times are
                // recorded either way.
                if (added.body.find("\"code\":1") == std::string::npos ||
                    removed.body.find("successes") == std::string::npos)
                    ++errors;
                std::lock_guard<std::mutex> lock(mutex);
                adds.push_back(added.millis);
                removes.push_back(removed.millis);
            }
        });
    }
    // Unless the argument is "-", this one extra call runs beside the clients, and its time joins
    // the removal figures.
    if (removeFirst != "-") {
        Reply removed = call(port, removeFirst);
        if (removed.body.find("successes") == std::string::npos)
            ++errors;
        std::lock_guard<std::mutex> lock(mutex);
        removes.push_back(removed.millis);
    }
    // The clients are joined before loading is cleared, so the polls span the whole load. Once the
    // poller is joined too, the vectors can be read without the lock.
    for (auto& worker : workers)
        worker.join();
    loading = false;
    poller.join();
    std::printf("%.1f %.1f %.1f %zu %.1f %.1f %.1f %.1f %d\n", percentile(polls, 0.5),
                percentile(polls, 0.99), *std::max_element(polls.begin(), polls.end()), polls.size(),
                percentile(adds, 0.99), *std::max_element(adds.begin(), adds.end()),
                percentile(removes, 0.99), *std::max_element(removes.begin(), removes.end()), errors.load());
    // The status is 0 whatever the error count, which a caller has to read from the last field
    // printed.
    return 0;
}
