// palvue-run: what ./run starts. Brings up the loopback devserver, makes a configuration resource that
// points every service host at it, and performs the application's first product request through the API
// configuration and the GET request frame, printing the outcome.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "App/API/QVGetIndexRequest.h"
#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "tools/mkconfig/ConfigFile.h"

namespace {

// A key for this run only, unless the environment names one: the loopback resource is made and read here.
std::string runKeyHex() {
    if (auto given = QVSettings::value(QVSettings::kConfigKey); given && ConfigFile::keyFromHex(*given)) {
        return *given;
    }
    std::random_device random;
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        hex.push_back(digits[random() % 16]);
    }
    return hex;
}

// Writes Config.dat for `baseURL` into a bundle folder of its own and makes that the main bundle.
bool installLoopbackBundle(const std::string& baseURL, const std::string& keyHex) {
    auto source = FileManager::defaultManager().contentsAtPath(
        (std::filesystem::path(DevServer::defaultFixturesDir()).parent_path().parent_path() / "tools" /
         "mkconfig" / "loopback-config.plist")
            .string());
    if (!source) {
        std::cerr << "palvue-run: tools/mkconfig/loopback-config.plist is missing\n";
        return false;
    }
    std::string message;
    auto cipher = ConfigFile::encipher(*source, *ConfigFile::keyFromHex(keyHex), baseURL, &message);
    if (!cipher) {
        std::cerr << "palvue-run: " << message << "\n";
        return false;
    }
    auto folder = std::filesystem::path(Sandbox::temporaryDirectory()) / "palvue-run-bundle";
    FileManager::defaultManager().createDirectoryAtPath(folder.string(), true);
    if (!FileManager::defaultManager().writeToFile((folder / "Config.dat").string(), *cipher)) {
        std::cerr << "palvue-run: cannot write " << (folder / "Config.dat").string() << "\n";
        return false;
    }
    auto bundle = std::make_shared<Bundle>(folder.string());
    if (auto version = Bundle::mainBundle()->shortVersionString()) {
        bundle->setInfoDictionaryValue("CFBundleShortVersionString", *version);
    }
    Bundle::setMainBundle(bundle);
    QVSettings::set(QVSettings::kConfigKey, keyHex);
    return true;
}

}  // namespace

int main() {
    RunLoop::main().bindToCurrentThread();
    DevServer server;
    if (!server.start(0)) {
        std::cerr << "palvue-run: the devserver cannot listen on 127.0.0.1\n";
        return 1;
    }
    std::cout << "devserver listening on " << server.baseURL() << std::endl;
    if (!installLoopbackBundle(server.baseURL(), runKeyHex())) {
        return 1;
    }
    std::cout << "search host " << TovikAPI::sharedInstance()._hosts->search << std::endl;

    auto request = std::make_shared<QVGetIndexRequest>();
    request->dynamicParameters = {{"gaid", "1"}, {"gvid", "1"}};
    bool done = false;
    bool ok = false;
    request->startRequest([&](const std::any& model, std::shared_ptr<Error> error) {
        done = true;
        if (error) {
            std::cerr << "palvue-run: " << error->description() << "\n";
            return;
        }
        if (!model.has_value()) {
            std::cerr << "palvue-run: the service answered without a usable index\n";
            return;
        }
        ok = true;
        std::cout << "GET " << *request->urlHeader << " -> index " << std::any_cast<std::int64_t>(model)
                  << std::endl;
    });
    if (!RunLoop::main().runUntil([&] { return done; }, 30)) {
        std::cerr << "palvue-run: no reply\n";
        return 1;
    }
    server.stop();
    return ok ? 0 : 1;
}
