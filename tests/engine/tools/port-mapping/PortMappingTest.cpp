#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/tools/port-mapping/HttpClient.h"
#include "engine/tools/port-mapping/MapService.h"
#include "engine/tools/port-mapping/NatPmpServiceImpl.h"
#include "engine/tools/port-mapping/UpnpServiceImpl.h"
#include "tests/support/IoLoop.h"
#include "tests/support/TestSupport.h"

using namespace tools::upnp;
namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

// Sends one empty datagram to a test server's socket so that its blocked receive returns.
void wake(const udp::endpoint& target) {
    asio::io_context io;
    udp::socket socket(io, udp::v4());
    boost::system::error_code ignored;
    socket.send_to(asio::buffer("", 0), target, 0, ignored);
}

struct Results : MapEventListener {
    void onMapResult(const MapInfo& info, bool success) override {
        infos.push_back(info);
        successes.push_back(success);
    }
    std::vector<MapInfo> infos;
    std::vector<bool> successes;
};

std::string soapAnswer(const std::string& action, const std::string& inner) {
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
           action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + inner +
           "</u:" + action + "Response></s:Body></s:Envelope>";
}

// An Internet Gateway Device on 127.0.0.1: the device description, the SOAP control URL and, on a UDP
// port, the SSDP answer that names the description.
class FakeGateway {
  public:
    FakeGateway() : ssdp_(ssdpIo_, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        http_.Get("/desc.xml", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++descriptionGets;
            response.set_content(description, "text/xml");
        });
        http_.Post("/ctl/ip", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string action = request.get_header_value("SOAPACTION");
            actions.push_back(action.substr(action.find('#') + 1));
            bodies.push_back(request.body);
            if (action.find("GetExternalIPAddress") != std::string::npos) {
                response.set_content(soapAnswer("GetExternalIPAddress",
                                                "<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress>"),
                                     "text/xml");
            } else if (action.find("GetGenericPortMappingEntry") != std::string::npos) {
                const size_t index =
                    std::stoul(request.body.substr(request.body.find("<NewPortMappingIndex>") + 21));
                if (index < entries.size()) {
                    response.set_content(soapAnswer("GetGenericPortMappingEntry", entries[index]),
                                         "text/xml");
                } else {
                    response.status = 500;
                    response.set_content("<fault/>", "text/xml");
                }
            } else if (action.find("AddPortMapping") != std::string::npos) {
                if (refusals > 0) {
                    --refusals;
                    response.status = 500;
                    response.set_content("<fault/>", "text/xml");
                } else {
                    response.set_content(soapAnswer("AddPortMapping", ""), "text/xml");
                }
            }
        });
        httpPort = http_.bind_to_any_port("127.0.0.1");
        httpThread_ = std::thread([this] { http_.listen_after_bind(); });
        description =
            "<?xml version=\"1.0\"?><root "
            "xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
            "<minor>0</minor></specVersion><URLBase>http://127.0.0.1:" +
            std::to_string(httpPort) +
            "/</URLBase><device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
            "<modelName>Loopback "
            "Gateway</modelName><deviceList><device><deviceType>urn:schemas-upnp-org:device:"
            "WANDevice:1</deviceType><deviceList><device><deviceType>urn:schemas-upnp-org:device:"
            "WANConnectionDevice:1</"
            "deviceType><serviceList><service><serviceType>urn:schemas-upnp-org:service:"
            "WANIPConnection:1</serviceType><controlURL>/ctl/ip</controlURL></service></serviceList></device>"
            "</deviceList></device></deviceList></device></root>";
        ssdpThread_ = std::thread([this] { answerSearches(); });
    }
    ~FakeGateway() {
        // A blocked receive does not end when the socket is closed from another thread: wake it.
        stopping_ = true;
        wake(ssdp_.local_endpoint());
        ssdpThread_.join();
        http_.stop();
        httpThread_.join();
    }
    uint16_t ssdpPort() const { return ssdp_.local_endpoint().port(); }
    std::vector<std::string> soapActions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return actions;
    }

    std::string description;
    std::vector<std::string> entries;
    int refusals = 0;
    int httpPort = 0;
    int descriptionGets = 0;
    // Sent before the genuine answer: a reply naming a description on another host.
    bool sendForeignReply = false;
    // Sent before the genuine answer: a reply that names no description.
    bool sendReplyWithoutLocation = false;
    std::vector<std::string> actions;
    std::vector<std::string> bodies;

  private:
    void answerSearches() {
        std::array<char, 2048> buffer{};
        for (;;) {
            udp::endpoint from;
            boost::system::error_code error;
            const size_t n = ssdp_.receive_from(asio::buffer(buffer), from, 0, error);
            if (error || stopping_) {
                return;
            }
            if (std::string(buffer.data(), n).rfind("M-SEARCH * HTTP/1.1\r\n", 0) != 0) {
                continue;
            }
            if (sendReplyWithoutLocation) {
                const std::string bare = "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\n\r\n";
                ssdp_.send_to(asio::buffer(bare), from, 0, error);
            }
            if (sendForeignReply) {
                const std::string foreign =
                    "HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.2:" + std::to_string(httpPort) +
                    "/desc.xml\r\n\r\n";
                ssdp_.send_to(asio::buffer(foreign), from, 0, error);
            }
            const std::string reply =
                "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: urn:schemas-upnp-org:device:"
                "InternetGatewayDevice:1\r\nLOCATION: http://127.0.0.1:" +
                std::to_string(httpPort) + "/desc.xml\r\n\r\n";
            ssdp_.send_to(asio::buffer(reply), from, 0, error);
        }
    }

    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    httplib::Server http_;
    std::thread httpThread_;
    asio::io_context ssdpIo_;
    udp::socket ssdp_;
    std::thread ssdpThread_;
};

MapInfo tcpRequest(uint16_t port) {
    MapInfo request;
    request.internalPort = port;
    request.externalPort = port;
    request.leaseDuration = 43200;
    return request;
}

MapSettings loopbackSettings(uint16_t ssdpPort) {
    MapSettings settings;
    settings.ssdpAddress = "127.0.0.1";
    settings.ssdpPort = ssdpPort;
    // Should UPnP give up, the NAT-PMP fall-back must stay on loopback too, never the host's gateway.
    settings.natPmpGateway = "127.0.0.1";
    settings.natPmpPort = 9;
    settings.httpTimeoutMs = 2000;
    return settings;
}

}  // namespace

TEST(MapInfo, Defaults) {
    MapInfo info;
    EXPECT_EQ(info.protocol, "TCP");
    EXPECT_EQ(info.internalPort, 0);
    EXPECT_EQ(info.externalPort, 0);
    EXPECT_EQ(info.leaseDuration, 0u);
    EXPECT_EQ(info.description, "VRN-UPNP");
}

TEST(UpnpGateway, AddsMappingMovingTheExternalPortOnRefusal) {
    FakeGateway gateway;
    gateway.refusals = 2;
    gateway.sendForeignReply = true;
    asio::io_context io;
    Results results;
    auto service = std::make_shared<MapService>(io, &results, loopbackSettings(gateway.ssdpPort()));
    service->map(tcpRequest(40000));
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return !results.infos.empty(); }, std::chrono::seconds(60)));
    service->stop();

    ASSERT_EQ(results.infos.size(), 1u) << "the foreign search reply is ignored, not reported";
    const MapInfo& info = results.infos[0];
    EXPECT_TRUE(results.successes[0]);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.externalPort, 40003);
    EXPECT_EQ(info.internalClient, "127.0.0.1");
    EXPECT_EQ(info.externalAddress, "203.0.113.7");
    EXPECT_EQ(info.deviceModel, "Loopback Gateway");
    EXPECT_EQ(info.deviceVersion, "1.0");
    EXPECT_EQ(gateway.soapActions(),
              (std::vector<std::string>{"GetExternalIPAddress\"", "GetGenericPortMappingEntry\"",
                                        "AddPortMapping\"", "AddPortMapping\"", "AddPortMapping\""}));
    EXPECT_NE(gateway.bodies.back().find("<NewExternalPort>40003</NewExternalPort>"), std::string::npos);
    EXPECT_NE(gateway.bodies.back().find("<NewPortMappingDescription>VRN-UPNP</NewPortMappingDescription>"),
              std::string::npos);
}

TEST(UpnpGateway, AFailureMetWhileTheSearchGoesOnIsNotTheResult) {
    FakeGateway gateway;
    gateway.sendReplyWithoutLocation = true;
    asio::io_context io;
    Results results;
    auto service = std::make_shared<MapService>(io, &results, loopbackSettings(gateway.ssdpPort()));
    service->map(tcpRequest(40100));
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return !results.infos.empty() && results.infos.back().status == 0; },
        std::chrono::seconds(60)));
    service->stop();
    ASSERT_EQ(results.infos.size(), 1u) << "first result: status " << results.infos[0].status;
    EXPECT_TRUE(results.successes[0]);
    EXPECT_EQ(results.infos[0].externalPort, 40100);
}

TEST(UpnpGateway, ExistingEntryAndRefusals) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int refusals;
        bool success;
        int status;
        uint16_t externalPort;
        std::string description;
    };
    const std::string other =
        "<NewExternalPort>7000</NewExternalPort><NewInternalPort>41000</NewInternalPort>"
        "<NewProtocol>UDP</NewProtocol><NewInternalClient>127.0.0.1</NewInternalClient>"
        "<NewEnabled>1</NewEnabled><NewPortMappingDescription>x</NewPortMappingDescription>";
    const std::string match =
        "<NewExternalPort>7100</NewExternalPort><NewInternalPort>41000</NewInternalPort>"
        "<NewProtocol>tcp</NewProtocol><NewInternalClient>127.0.0.1</NewInternalClient>"
        "<NewEnabled>1</NewEnabled><NewPortMappingDescription>other app</"
        "NewPortMappingDescription>";
    const Case cases[] = {
        {"existing entry", {other, match}, 0, true, 0, 7100, "other app"},
        {"six refusals", {}, 6, false, MapInfo::kAddRefused, 41015, "VRN-UPNP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        gateway.entries = c.entries;
        gateway.refusals = c.refusals;
        asio::io_context io;
        Results results;
        auto service = std::make_shared<MapService>(io, &results, loopbackSettings(gateway.ssdpPort()));
        service->map(tcpRequest(41000));
        ASSERT_TRUE(testing_support::runIoUntil(
            io, [&] { return !results.infos.empty(); }, std::chrono::seconds(60)));
        service->stop();
        EXPECT_EQ(results.successes[0], c.success);
        EXPECT_EQ(results.infos[0].status, c.status);
        EXPECT_EQ(results.infos[0].externalPort, c.externalPort);
        EXPECT_EQ(results.infos[0].description, c.description);
    }
}

TEST(UpnpGateway, StalledOrOversizedDescriptionEndsTheRun) {
    struct Case {
        const char* name;
        bool stall;
        size_t bodyLimit;
        // Only the stalled server is meant to run out of time; the flood must be cut by its size.
        int timeoutMs;
    };
    for (const auto& c : {Case{"stalled", true, 1048576, 300}, Case{"oversized", false, 100, 60000}}) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        // A server that accepts and then either says nothing or floods a long body.
        httplib::Server server;
        std::mutex mutex;
        std::condition_variable release;
        bool released = false;
        server.Get("/desc.xml", [&](const httplib::Request&, httplib::Response& response) {
            if (c.stall) {
                std::unique_lock<std::mutex> lock(mutex);
                release.wait(lock, [&] { return released; });
            }
            response.set_content(std::string(5000, 'x'), "text/xml");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { server.listen_after_bind(); });

        struct Listener : HttpClientListener {
            int onHttpResponse(HttpClient* client) override {
                code = client->responseCode;
                body = client->responseBody;
                ok = client->succeeded;
                done = true;
                return 0;
            }
            bool done = false;
            bool ok = false;
            int code = 0;
            std::string body;
        };
        auto listener = std::make_shared<Listener>();
        auto client = std::make_shared<HttpClient>(io, listener);
        client->method = "GET";
        client->timeoutMs = c.timeoutMs;
        client->maxBodyBytes = c.bodyLimit;
        client->download("http://127.0.0.1:" + std::to_string(port) + "/desc.xml", false);
        client.reset();
        EXPECT_TRUE(testing_support::runIoUntil(
            io, [&] { return listener->done; }, std::chrono::seconds(60)));
        // The listener hears of the failure: no status line from the stalled server, no body beyond the
        // limit.
        EXPECT_EQ(listener->code, c.stall ? -1 : 200);
        EXPECT_TRUE(listener->body.size() <= c.bodyLimit);
        EXPECT_FALSE(listener->ok);
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        release.notify_all();
        server.stop();
        thread.join();
    }
}

TEST(UpnpGateway, DescriptionsPastTheParsersReachAreRefused) {
    std::string deep;
    for (int i = 0; i < 40000; ++i)
        deep += "<device>";
    const std::string cases[] = {"<root>" + deep, "<root><device><deviceType>\xF0"};
    for (const auto& text : cases) {
        DeviceInfo info;
        std::string type;
        std::string control;
        EXPECT_FALSE(UpnpServiceImpl::parseDeviceDescription(text, "http://10.0.0.1:49152/igd/desc.xml", info,
                                                             type, control))
            << text.substr(0, 40);
    }
}

TEST(UpnpGateway, ControlUrlJoins) {
    const std::string device =
        "<root><device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</"
        "deviceType><deviceList><device>"
        "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</"
        "deviceType><deviceList><device><deviceType>urn:schemas-"
        "upnp-org:device:WANConnectionDevice:1</"
        "deviceType><serviceList><service><serviceType>urn:schemas-upnp-org:"
        "service:WANPPPConnection:1</serviceType><controlURL>CTL</controlURL></service></serviceList></"
        "device>"
        "</deviceList></device></deviceList></device></root>";
    struct Case {
        std::string base;
        std::string control;
        std::string expected;
    };
    const Case cases[] = {
        {"<URLBase>http://gw:5000/</URLBase>", "/ctl", "http://gw:5000/ctl"},
        {"", "ctl", "http://10.0.0.1:49152/igd/ctl"},
        {"", "/ctl", "http://10.0.0.1:49152/ctl"},
        {"", "HTTP://elsewhere/ctl", "HTTP://elsewhere/ctl"},
    };
    for (const auto& c : cases) {
        std::string text = device;
        text.replace(text.find("CTL"), 3, c.control);
        text.insert(6, c.base);
        DeviceInfo info;
        std::string type;
        std::string control;
        ASSERT_TRUE(UpnpServiceImpl::parseDeviceDescription(text, "http://10.0.0.1:49152/igd/desc.xml", info,
                                                            type, control))
            << c.control;
        EXPECT_EQ(control, c.expected);
        EXPECT_EQ(type, "urn:schemas-upnp-org:service:WANPPPConnection:1");
    }
    std::map<std::string, std::string> headers;
    EXPECT_TRUE(
        UpnpServiceImpl::parseSearchReply("HTTP/1.1 200 OK\r\nLOCATION: http://x/d.xml\r\n", headers));
    EXPECT_EQ(headers["location"], "http://x/d.xml");
    EXPECT_FALSE(UpnpServiceImpl::parseSearchReply("HTTP/1.1 200\r\nLOCATION: http://x/d.xml\r\n", headers));
}

namespace {

// A NAT-PMP gateway on 127.0.0.1 that answers with the given result code.
class FakeNatPmp {
  public:
    explicit FakeNatPmp(uint16_t resultCode)
        : socket_(io_, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), result_(resultCode) {
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeNatPmp() {
        stopping_ = true;
        wake(socket_.local_endpoint());
        thread_.join();
    }
    uint16_t port() const { return socket_.local_endpoint().port(); }
    std::vector<std::vector<uint8_t>> requests;

  private:
    void serve() {
        std::array<uint8_t, 64> in{};
        for (;;) {
            udp::endpoint from;
            boost::system::error_code error;
            const size_t n = socket_.receive_from(asio::buffer(in), from, 0, error);
            if (error || stopping_) {
                return;
            }
            requests.emplace_back(in.begin(), in.begin() + static_cast<long>(n));
            std::vector<uint8_t> out(16, 0);
            out[1] = static_cast<uint8_t>(128 + in[1]);
            out[2] = static_cast<uint8_t>(result_ >> 8);
            out[3] = static_cast<uint8_t>(result_);
            if (in[1] == 0) {
                out[8] = 198, out[9] = 51, out[10] = 100, out[11] = 4;
                out.resize(12);
            } else {
                out[8] = in[4], out[9] = in[5];
                out[10] = in[6], out[11] = static_cast<uint8_t>(in[7] + 1);
                out[12] = in[8], out[13] = in[9], out[14] = in[10], out[15] = in[11];
            }
            socket_.send_to(asio::buffer(out), from, 0, error);
        }
    }
    std::atomic<bool> stopping_{false};
    asio::io_context io_;
    udp::socket socket_;
    uint16_t result_;
    std::thread thread_;
};

}  // namespace

TEST(NatPmp, MapsThroughTheConfiguredGateway) {
    struct Case {
        const char* name;
        uint16_t resultCode;
        std::string protocol;
        bool success;
        int status;
    };
    const Case cases[] = {
        {"granted", 0, "Tcp", true, 0},
        {"network failure", 3, "TCP", false, MapInfo::kNoGateway},
        {"unknown protocol", 0, "SCTP", false, MapInfo::kBadProtocol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNatPmp gateway(c.resultCode);
        asio::io_context io;
        Results results;
        MapSettings settings;
        settings.natPmpGateway = "127.0.0.1";
        settings.natPmpPort = gateway.port();
        auto client = std::make_shared<NatPmpServiceImpl>(io, &results, settings);
        MapInfo request = tcpRequest(42000);
        request.protocol = c.protocol;
        request.leaseDuration = 0;
        client->map(request);
        ASSERT_TRUE(testing_support::runIoUntil(
            io, [&] { return !results.infos.empty(); }, std::chrono::seconds(60)));
        client->stop();
        EXPECT_EQ(results.successes[0], c.success);
        EXPECT_EQ(results.infos[0].status, c.status);
        EXPECT_EQ(results.infos[0].description, "VRN-NAT-PMP");
        if (c.success) {
            EXPECT_EQ(results.infos[0].externalPort, 42001) << "the granted port is reported";
            EXPECT_EQ(results.infos[0].externalAddress, "198.51.100.4");
            EXPECT_EQ(results.infos[0].leaseDuration, 604800u) << "a lease of 0 asks for a week";
            ASSERT_EQ(gateway.requests.size(), 2u);
            EXPECT_EQ(gateway.requests[1][1], 2) << "TCP in any case maps with opcode 2";
        }
    }
}

TEST(NatPmp, ReplyCodes) {
    const uint8_t good[4] = {0, 128, 0, 0};
    const uint8_t badVersion[4] = {1, 128, 0, 0};
    const uint8_t badOpcode[4] = {0, 127, 0, 0};
    const uint8_t networkFailure[4] = {0, 129, 0, 3};
    const uint8_t otherFailure[4] = {0, 129, 0, 9};
    EXPECT_EQ(NatPmpServiceImpl::parseNatPmpReply(good), 0);
    EXPECT_EQ(NatPmpServiceImpl::parseNatPmpReply(badVersion), -14);
    EXPECT_EQ(NatPmpServiceImpl::parseNatPmpReply(badOpcode), -15);
    EXPECT_EQ(NatPmpServiceImpl::parseNatPmpReply(networkFailure), -52);
    EXPECT_EQ(NatPmpServiceImpl::parseNatPmpReply(otherFailure), -49);
}

namespace {

// A gateway's web server on 127.0.0.1 that moves its description: the first request is answered with a
// redirect only when the test says so, and only once that answer is on the client's side of the
// connection does the server report it sent; the moved description is answered at once.
class MovingDescription {
  public:
    MovingDescription() {
        listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listening_, 4);
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~MovingDescription() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            go_ = true;
        }
        changed_.notify_all();
        ::shutdown(listening_, SHUT_RDWR);
        thread_.join();
        ::close(listening_);
    }
    void answer() {
        std::lock_guard<std::mutex> lock(mutex_);
        go_ = true;
        changed_.notify_all();
    }
    bool waitSent() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return sent_; });
    }

    int port = 0;
    std::atomic<bool> requestIn{false};

  private:
    static bool readHead(int connection) {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
            if (count <= 0)
                return false;
            head.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }
    static void sendAll(int connection, const std::string& text) {
        ::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    }
    void serve() {
        const int first = ::accept(listening_, nullptr, nullptr);
        if (first < 0 || !readHead(first))
            return;
        requestIn = true;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return go_; });
        }
        sendAll(first, "HTTP/1.0 302 Found\r\nLocation: /moved.xml\r\nContent-Length: 5\r\n\r\nmoved");
        // Nothing left unacknowledged: the answer waits in the client's receive queue.
        int unsent = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::ioctl(first, SIOCOUTQ, &unsent) == 0 && unsent > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_ = true;
        }
        changed_.notify_all();
        const int second = ::accept(listening_, nullptr, nullptr);
        if (second >= 0 && readHead(second)) {
            sendAll(second, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone");
            ::close(second);
        }
        ::close(first);
    }

    int listening_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool go_ = false;
    bool sent_ = false;
};

}  // namespace

// A redirect read in the same turn as the time-out of the request it answers is followed to its end: that
// time-out, already due, must not end the request to the new address.
TEST(UpnpGateway, ARedirectAnsweredAsTheTimeOutFallsDueIsFollowed) {
    struct Listener : HttpClientListener {
        int onHttpResponse(HttpClient* client) override {
            code = client->responseCode;
            body = client->responseBody;
            done = true;
            return 0;
        }
        bool done = false;
        int code = 0;
        std::string body;
    };
    // A machine too slow to hand the request over within the time-out tries again with a longer one.
    for (int timeoutMs = 1000; timeoutMs <= 16000; timeoutMs *= 2) {
        SCOPED_TRACE(timeoutMs);
        asio::io_context io;
        MovingDescription server;
        auto listener = std::make_shared<Listener>();
        auto client = std::make_shared<HttpClient>(io, listener);
        client->method = "GET";
        client->timeoutMs = timeoutMs;
        const auto timedOut = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        client->download("http://127.0.0.1:" + std::to_string(server.port) + "/desc.xml", false);
        ASSERT_TRUE(testing_support::runIoUntil(
            io, [&] { return server.requestIn || listener->done; }, std::chrono::seconds(60)));
        if (listener->done)
            continue;
        // The service is held while the answer comes in and the time-out passes, so that its next turn
        // finds both: the answer's read runs first, then the time-out.
        server.answer();
        ASSERT_TRUE(server.waitSent());
        ASSERT_TRUE(testing_support::pollUntil([&] { return std::chrono::steady_clock::now() > timedOut; }));
        ASSERT_TRUE(testing_support::runIoUntil(
            io, [&] { return listener->done; }, std::chrono::seconds(60)));
        EXPECT_EQ(listener->code, 200);
        EXPECT_EQ(listener->body, "done");
        return;
    }
    FAIL() << "the request never reached the server within its time-out";
}
