#include "EntranceTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <fstream>
#include <sstream>

#include "engine/channels/base/Authorization.h"
#include "engine/front/common/Text.h"
#include "tests/support/TestSupport.h"

namespace entrance_testing {

FolderChannel::FolderChannel(const std::string& url, const std::filesystem::path& folder,
                             logic::base::EventListener* listener)
    : logic::base::Channel(url), listener_(listener) {
    std::ifstream in(folder / "index.m3u8");
    std::string line;
    std::string playList;
    int64_t start = 0;
    int64_t duration = 0;
    while (std::getline(in, line)) {
        core::common::trim(line);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line.rfind("#EXTINF:", 0) == 0)
                duration = static_cast<int64_t>(core::common::toDouble(line.substr(8), 0) * 1000);
            playList += line + "\n";
            continue;
        }
        int64_t index = static_cast<int64_t>(segments_.size());
        segments_.push_back({folder / line, start, duration});
        start += duration;
        playList += core::common::format("/play/slices/%ld.ts?id=%s&segment=%ld\n", static_cast<long>(index),
                                         id.c_str(), static_cast<long>(index));
    }
    answered = true;
    answerCode = 200;
    answerReason = "OK";
    answerContentType = "application/x-mpegURL";
    answerBody = playList;
    playListName = "index.m3u8";
}

bool FolderChannel::readSegmentData(int64_t segmentId, int64_t, int32_t& pieceIndex, bool& discontinuity,
                                    int64_t& totalSize, std::string& data) {
    if (segmentId < 0 || segmentId >= static_cast<int64_t>(segments_.size()))
        return false;
    discontinuity = false;
    data.clear();
    totalSize = static_cast<int64_t>(std::filesystem::file_size(segments_[segmentId].path));
    if (held_.count(segmentId) > 0)
        return true;
    std::string whole = testing_support::readFile(segments_[segmentId].path);
    std::vector<Piece> pieces;
    segmentPieces(segmentId, pieces);
    if (pieceIndex >= 0) {
        // One piece, when it is there.
        if (pieceIndex < static_cast<int32_t>(pieces.size()) && pieces[pieceIndex].complete)
            data = whole.substr(static_cast<size_t>(pieceIndex * pieceSize_),
                                static_cast<size_t>(pieces[pieceIndex].size));
        return true;
    }
    auto partial = partial_.find(segmentId);
    if (partial == partial_.end()) {
        data = whole;
        return true;
    }
    // The complete pieces from the start.
    int complete = partial->second;
    pieceIndex = complete - 1;
    if (complete > 0)
        data = whole.substr(0, static_cast<size_t>(complete * pieceSize_));
    return true;
}

bool FolderChannel::findSegmentByTime(int64_t milliseconds, SegmentTime& segment) const {
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].start + segments_[i].duration >= milliseconds) {
            segment.id = static_cast<int64_t>(i);
            segment.startTime = segments_[i].start;
            segment.duration = segments_[i].duration;
            return true;
        }
    }
    return false;
}

bool FolderChannel::segmentPieces(int64_t segmentId, std::vector<Piece>& pieces) const {
    if (segmentId < 0 || segmentId >= static_cast<int64_t>(segments_.size()))
        return false;
    int64_t size = static_cast<int64_t>(std::filesystem::file_size(segments_[segmentId].path));
    int64_t pieceSize = pieceSize_ > 0 ? pieceSize_ : size;
    auto partial = partial_.find(segmentId);
    pieces.clear();
    for (int64_t offset = 0, index = 0; offset < size; offset += pieceSize, ++index) {
        bool complete = held_.count(segmentId) == 0 && (partial == partial_.end() || index < partial->second);
        pieces.push_back({std::min(pieceSize, size - offset), complete});
    }
    return true;
}

int64_t FolderChannel::seek(int64_t milliseconds) {
    lastSeek = milliseconds;
    SegmentTime segment;
    return findSegmentByTime(milliseconds, segment) ? segment.id : -1;
}

void FolderChannel::release(int64_t segmentId) {
    held_.erase(segmentId);
    listener_->onChannelEvent(self.lock(), segmentId, -1);
}

void FolderChannel::report(const json::Value& params, json::Value& out) const {
    logic::base::Channel::report(params, out);
    for (const auto& name : reportFields.getMemberNames())
        out[name] = reportFields[name];
}

void FolderChannel::completePiece(int64_t segmentId) {
    int index = partial_[segmentId]++;
    std::vector<Piece> pieces;
    segmentPieces(segmentId, pieces);
    if (partial_[segmentId] >= static_cast<int>(pieces.size()))
        partial_.erase(segmentId);
    listener_->onChannelEvent(self.lock(), segmentId, index);
}

void FolderChannel::failSegment(int64_t segmentId, bool answered) {
    listener_->onChannelSegmentFailed(self.lock(), segmentId, answered);
}

void FolderChannel::releasePlayList() {
    answered = true;
    listener_->onChannelEvent(self.lock(), -1, -1);
}

logic::base::ChannelMaker folderChannelMaker(std::vector<std::shared_ptr<FolderChannel>>* made) {
    return [made](const std::string& url, const json::Value&, const std::map<std::string, std::string>&,
                  logic::base::EventListener* listener) -> std::shared_ptr<logic::base::Channel> {
        const std::string prefix = "test-hls:";
        if (url.rfind(prefix, 0) != 0)
            return nullptr;
        auto channel = std::make_shared<FolderChannel>(url, url.substr(prefix.size()), listener);
        channel->self = channel;
        if (made != nullptr)
            made->push_back(channel);
        return channel;
    };
}

uint16_t serveOnLoopback(core::entrance::HlsServer& server, boost::asio::io_context& io,
                         std::thread& thread) {
    uint32_t port = 0;
    if (!server.listen("127.0.0.1", port, false, true))
        throw std::runtime_error("listen failed");
    thread = std::thread([&io] {
        auto work = boost::asio::make_work_guard(io);
        io.run();
    });
    return static_cast<uint16_t>(port);
}

ServerFixture::ServerFixture(const std::filesystem::path& dataDir, const std::filesystem::path& downloadDir) {
    enviroment_.dataDirectory = dataDir.string();
    enviroment_.dataHome = downloadDir.empty() ? dataDir.string() : downloadDir.string();
    server_ = std::make_shared<core::entrance::HlsServer>(io_, 0, enviroment_, nullptr);
    server_->channels().setChannelMaker(folderChannelMaker(&channels), {"test-hls"});
    server_->channels().authorization().useTimeService(time_.host());
    port_ = serveOnLoopback(*server_, io_, thread_);
}

ServerFixture::ServerFixture(const std::filesystem::path& dataDir, EngineChannels) {
    enviroment_.dataDirectory = dataDir.string();
    enviroment_.dataHome = dataDir.string();
    enviroment_.testReport = true;
    enviroment_.testReportAddress = "127.0.0.1:9";
    server_ = std::make_shared<core::entrance::HlsServer>(io_, 0, enviroment_, nullptr);
    server_->channels().authorization().useTimeService(time_.host());
    port_ = serveOnLoopback(*server_, io_, thread_);
}

ServerFixture::~ServerFixture() {
    io_.stop();
    thread_.join();
    server_->shutdown();
    server_.reset();
}

void ServerFixture::onServiceThread(const std::function<void()>& work) {
    std::promise<void> done;
    boost::asio::post(io_, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

std::string Reply::header(const std::string& name) const {
    std::istringstream in(head);
    std::string line;
    std::string wanted = core::common::toLower(name) + ":";
    while (std::getline(in, line)) {
        if (core::common::toLower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            return core::common::trim(value);
        }
    }
    return std::string();
}

Reply exchange(uint16_t port, const std::string& request) {
    Reply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return reply;
    }
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    std::string input;
    char buffer[65536];
    size_t headEnd = std::string::npos;
    int64_t length = -1;
    while (true) {
        if (headEnd == std::string::npos) {
            headEnd = input.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                reply.head = input.substr(0, headEnd);
                std::string value = reply.header("Content-Length");
                length = value.empty() ? -1 : std::stoll(value);
            }
        }
        if (headEnd != std::string::npos && length >= 0 &&
            static_cast<int64_t>(input.size() - headEnd - 4) >= length)
            break;
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        input.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (headEnd == std::string::npos)
        return reply;
    reply.body = input.substr(headEnd + 4, length < 0 ? std::string::npos : static_cast<size_t>(length));
    size_t space = reply.head.find(' ');
    if (space != std::string::npos)
        reply.status = std::atoi(reply.head.c_str() + space + 1);
    return reply;
}

Reply get(uint16_t port, const std::string& target, const std::string& extraHeaders) {
    return entrance_testing::exchange(port, "GET " + target +
                                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                                "\r\nConnection: close\r\n" + extraHeaders + "\r\n");
}

// One encoder thread and the fast AAC coder: many tests make one, and for pictures this small more
// threads and the default coder only cost processor time.
bool makeHls(const std::filesystem::path& folder, int seconds) {
    std::string ffmpeg = testing_support::findTool("ffmpeg");
    if (ffmpeg.empty())
        return false;
    std::filesystem::create_directories(folder);
    std::string command =
        ffmpeg + " -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 -t " +
        std::to_string(seconds) +
        " -threads 1 -c:v libx264 -g 10 -c:a aac -aac_coder fast -f hls -hls_time 1 -hls_list_size 0 "
        "-hls_segment_filename '" +
        (folder / "seg%03d.ts").string() + "' '" + (folder / "index.m3u8").string() + "'";
    return testing_support::runCommand(command) == 0 && std::filesystem::exists(folder / "index.m3u8");
}

}  // namespace entrance_testing
