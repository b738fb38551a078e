/*
 * Stores strings by key in a JSON file that is read afresh for each lookup or change and replaced
 * as a whole on writing. Each store's mutex covers the full read, change and write, so two threads
 * using one store do not lose each other's changes. standard() hands out a shared store for the
 * current sandbox path.
 */
#include "platform/security/SecureStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Sandbox.h"

namespace {

std::mutex standardStoreMutex;
std::shared_ptr<SecureStore> standardStore;

nlohmann::json readStore(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nlohmann::json::object();
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so reads as an empty store.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take part of the data: if 4 of 10 bytes go first, the next call starts at
        // offset 4 with 6 left.
        auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file is made 0600 from the start, so the secret is never readable by others, not even
// for the moment before a chmod.
bool writeStore(const std::string& path, const nlohmann::json& values) {
    std::filesystem::path file(path);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL fails if the file exists, hence the unlink of any leftover just before. The mode
    // applies only to a newly created file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Invalid UTF-8 is replaced instead of making dump throw, which would leave fd open.
    bool ok = writeAll(fd, values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    // ok stands last so that fsync and close run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Renaming after the sync leaves the old file whole until the new one is complete.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

SecureStore::SecureStore(std::string path) : path_(std::move(path)) {}

std::shared_ptr<SecureStore> SecureStore::standard() {
    std::string path = Sandbox::libraryDirectory() + "/Keychain/secure-store.json";
    std::lock_guard<std::mutex> lock(standardStoreMutex);
    // A changed sandbox path gets a new store; holders of the old one keep using the old path.
    if (!standardStore || standardStore->path() != path) {
        standardStore = std::make_shared<SecureStore>(path);
    }
    return standardStore;
}

std::optional<std::string> SecureStore::stringForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    ++lookups_;
    auto values = readStore(path_);
    auto found = values.find(key);
    // A value that is not a string counts as absent, as get would throw on it.
    if (found == values.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

bool SecureStore::setString(const std::string& value, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto values = readStore(path_);
    values[key] = value;
    return writeStore(path_, values);
}

bool SecureStore::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto values = readStore(path_);
    if (values.erase(key) == 0) {
        // A missing key is already the wanted result, so nothing is written.
        return true;
    }
    return writeStore(path_, values);
}

bool SecureStore::removeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    // Success means the file is gone, so clearing a store that was never written also succeeds.
    return !std::filesystem::exists(path_, ec);
}
