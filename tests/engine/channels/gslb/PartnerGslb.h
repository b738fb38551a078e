#pragma once
// The partner's scheduling service for tests: a private authority made by openssl for the suite, and
// an HTTPS server on 127.0.0.1 with a certificate it signed for "localhost" that records each POST and
// answers with the status and body it is given, or holds the answer back until released.

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/support/TestSupport.h"

namespace channel_testing {

// A private authority and a server certificate it signed for "localhost", made once for the suite.
struct PartnerCertificates {
    testing_support::TempHome folder{false};
    std::string caFile, serverCert, serverKey;
    bool made = false;

    PartnerCertificates() {
        auto dir = folder.path();
        caFile = (dir / "ca.pem").string();
        serverCert = (dir / "server.pem").string();
        serverKey = (dir / "server.key").string();
        testing_support::writeFile(dir / "san.cnf", "subjectAltName=DNS:localhost\n");
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script =
            "cd '" + dir.string() + "' && openssl req -x509 -days 2" + key +
            " -keyout ca.key -out ca.pem -subj '/CN=Partner Test CA' && openssl req" + key +
            " -keyout server.key -out server.csr -subj '/CN=localhost' && openssl x509 -req -in server.csr"
            " -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.cnf -out server.pem";
        made = testing_support::runCommand("(" + script + ") > /dev/null 2>&1") == 0;
    }
};

inline PartnerCertificates& partnerCertificates() {
    static PartnerCertificates instance;
    return instance;
}

// The partner's scheduling service over TLS on 127.0.0.1: records each POST and answers with the
// status and body it is given, or holds the answer back until released.
class PartnerGslb {
  public:
    PartnerGslb()
        : server(partnerCertificates().serverCert.c_str(), partnerCertificates().serverKey.c_str()) {
        server.Post("/kwal/play", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                requests.push_back(request);
                changed.notify_all();
                changed.wait(lock, [this] { return !hold; });
            }
            canned.give(response);
        });
        serving = std::make_unique<Serving>(server);
    }
    ~PartnerGslb() {
        release();
        serving.reset();
    }
    void answer(int code, const std::string& text) { canned.answer(code, text); }
    void holdAnswers() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.size();
    }
    httplib::Request request(size_t index) {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.at(index);
    }
    std::string url(const std::string& query) const {
        return "https://localhost:" + std::to_string(serving->port()) + "/kwal/play?" + query;
    }

    httplib::SSLServer server;

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<httplib::Request> requests;
    bool hold = false;
    CannedAnswer canned;
    std::unique_ptr<Serving> serving;
};

}  // namespace channel_testing
