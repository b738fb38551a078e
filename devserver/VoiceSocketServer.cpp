#include "devserver/VoiceSocketServer.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdint>

#include "devserver/LoopbackSocketServer.h"

namespace {

std::string voiceFieldVarint(std::uint64_t value) {
    std::string out;
    do {
        auto byte = static_cast<unsigned char>(value & 0x7f);
        value >>= 7;
        out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
    } while (value);
    return out;
}

bool readVoiceVarint(const std::string& bytes, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string VoiceStore::add(std::string audio) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto id = "voice-" + std::to_string(next_++);
    audio_[id] = std::move(audio);
    return id;
}

std::optional<std::string> VoiceStore::find(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = audio_.find(id);
    if (found == audio_.end()) {
        return std::nullopt;
    }
    return found->second;
}

struct VoiceSocketServer::Impl {
    std::shared_ptr<VoiceStore> store;
    LoopbackSocketServer server;
};

VoiceSocketServer::VoiceSocketServer(std::shared_ptr<VoiceStore> store) : impl_(std::make_unique<Impl>()) {
    impl_->store = std::move(store);
}

VoiceSocketServer::~VoiceSocketServer() {
    stop();
}

std::string VoiceSocketServer::answer(const std::string& message) {
    std::size_t at = 0;
    std::optional<std::uint64_t> format;
    std::optional<std::string> audio;
    while (at < message.size()) {
        std::uint64_t tag = 0;
        if (!readVoiceVarint(message, at, tag)) {
            break;
        }
        std::uint64_t value = 0;
        if ((tag & 7) == 0 && readVoiceVarint(message, at, value)) {
            if (tag >> 3 == 1) {
                format = value;
            }
        } else if ((tag & 7) == 2 && readVoiceVarint(message, at, value) && value <= message.size() - at) {
            if (tag >> 3 == 2) {
                audio = message.substr(at, value);
            }
            at += value;
        } else {
            break;
        }
    }
    std::string id;
    bool stored = format == 0u && audio && audio->rfind("#!AMR\n", 0) == 0;
    if (stored) {
        id = impl_->store->add(*audio);
    }
    return std::string("\x08") + (stored ? '\x00' : '\x01') + "\x12" + voiceFieldVarint(id.size()) + id;
}

int VoiceSocketServer::start() {
    auto& server = impl_->server;
    return server.start(
        [this, &server](int fd) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
            std::string head;
            std::string message;
            if (!server.readAll(fd, head, 4, deadline)) {
                return;
            }
            std::uint32_t length = 0;
            for (char c : head) {
                length = (length << 8) | static_cast<unsigned char>(c);
            }
            if (length <= kMaxUpload && server.readAll(fd, message, length, deadline)) {
                auto reply = answer(message);
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        },
        16);
}

void VoiceSocketServer::stop() {
    impl_->server.stop();
}
