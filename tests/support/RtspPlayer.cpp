/*
 * Plays the client's part of RTSP over loopback sockets. RtspClient sends a request over TCP and
 * gathers bytes in input_ until a whole reply is there, while ClientPorts binds the UDP pair for
 * media and control. ReceiverReports sends from a descriptor it does not own, on its own thread,
 * to ports that add() may extend at any time; that descriptor must stay open until its destructor
 * has joined the thread.
 */
#include "tests/support/RtspPlayer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace testing_support {

namespace {

// The unsigned char parameter matters: tolower() is undefined for negative values other than EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int bindUdp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    return fd;
}

}  // namespace

std::string RtspReply::header(const std::string& name) const {
    std::istringstream in(head);
    const std::string wanted = lowered(name) + ":";
    for (std::string line; std::getline(in, line);) {
        if (lowered(line).rfind(wanted, 0) != 0)
            continue;
        std::string value = line.substr(wanted.size());
        const size_t first = value.find_first_not_of(" \t");
        // getline() leaves the '\r' of the line end, so it is trimmed here: "CSeq: 7\r" gives "7".
        // A blank value gives an empty string.
        const size_t last = value.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    return std::string();
}

RtspClient::RtspClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

RtspClient::~RtspClient() {
    ::close(fd_);
}

RtspReply RtspClient::request(const std::string& text) {
    RtspReply reply;
    if (!connected_ ||
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        return reply;
    while (true) {
        size_t end = input_.find("\r\n\r\n");
        if (end != std::string::npos) {
            // The head is stored before the body is complete because header() searches it for the
            // length.
            reply.head = input_.substr(0, end);
            std::string length = reply.header("Content-Length");
            // With the blank line found at 100 and a Content-Length of 20, the reply takes 100 + 4
            // + 20 = 124 bytes. Until that many are buffered, the loop receives more and parses
            // again.
            size_t total = end + 4 + (length.empty() ? 0 : std::stoul(length));
            if (input_.size() >= total) {
                reply.body = input_.substr(end + 4, total - end - 4);
                // Bytes past this reply stay in input_ for the next request.
                input_.erase(0, total);
                // The number after the first space: "RTSP/1.0 200 OK" gives 200.
                reply.status = std::atoi(reply.head.c_str() + reply.head.find(' ') + 1);
                return reply;
            }
        }
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return reply;
        input_.append(buffer, static_cast<size_t>(n));
    }
}

ClientPorts::ClientPorts() {
    // Steps of two from an even start keep the first port even. If 41000 binds but 41001 is taken,
    // the first socket is closed and 41002 is tried.
    for (uint16_t port = 41000; port < 49000 && rtp < 0; port += 2) {
        int a = bindUdp(port);
        int b = a < 0 ? -1 : bindUdp(static_cast<uint16_t>(port + 1));
        if (a >= 0 && b >= 0) {
            rtp = a;
            rtcp = b;
            first = port;
        } else if (a >= 0) {
            ::close(a);
        }
    }
}

ClientPorts::~ClientPorts() {
    ::close(rtp);
    ::close(rtcp);
}

// thread_ is the last member declared, so the mutex, port list and stop flag exist before run()
// uses them.
ReceiverReports::ReceiverReports(int fd) : fd_(fd), thread_([this] { run(); }) {}

// The join can last about one 200 ms pause, as run() checks the flag between rounds.
ReceiverReports::~ReceiverReports() {
    stop_ = true;
    thread_.join();
}

void ReceiverReports::add(uint16_t serverRtcpPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    ports_.push_back(serverRtcpPort);
}

void ReceiverReports::run() {
    // Version 2, no report blocks, packet type 201, length 1 word after the first, the sender's SSRC.
    const uint8_t report[8] = {0x80, 201, 0, 1, 0x12, 0x34, 0x56, 0x78};
    while (!stop_) {
        // Sending from a copy keeps the lock short, so add() does not wait for the sends; a new
        // port gets its first report in a later round.
        std::vector<uint16_t> ports;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ports = ports_;
        }
        for (uint16_t port : ports) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::sendto(fd_, report, sizeof(report), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace testing_support
