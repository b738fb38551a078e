// The files of an HLS download task besides its segments: the resumable index (statistics and the
// completion of every segment and piece), the local playlist, and the task's JSON element in the
// queue's state file.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/channels/base/StatData.h"
#include "engine/download/Channel.h"
#include "engine/download/FileBucket.h"
#include "engine/download/HttpManager.h"
#include "engine/download/IndexDocument.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Context.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::download {

using core::common::File;
using core::common::Log;
using Int64 = json::Value::Int64;

namespace {

constexpr const char* kRenamedWholesKey = "renamedWholes";

// Reads at most the index limit of `path`; an index cut there does not parse.
bool readIndexFile(const std::string& path, json::Value& root, int line) {
    File file;
    if (!file.open(path, File::ModeRead | File::ModeBinary)) {
        Log::error("logic::download::Channel(%d)::Open index file(%s) to read failed (%u:%s)", line,
                   path.c_str(), errno, std::strerror(errno));
        return false;
    }
    std::string text;
    file.read(text, Channel::kIndexLimit);
    file.close();
    json::Reader reader;
    if (!reader.parse(text, root, false) || !root.isObject()) {
        Log::error("logic::download::Channel(%d)::Parse index json(%s) context failed: %s", line,
                   path.c_str(), reader.getFormattedErrorMessages().c_str());
        return false;
    }
    return true;
}

// Segment ids as runs: "1->3,5->5".
std::string idRuns(const std::vector<int64_t>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == 0) {
            text = std::to_string(ids[i]);
        } else if (ids[i] != ids[i - 1] + 1) {
            text += "->" + std::to_string(ids[i - 1]) + "," + std::to_string(ids[i]);
        }
    }
    if (!ids.empty())
        text += "->" + std::to_string(ids.back());
    return text;
}

// Whether the file of a segment the index does not count as complete holds all of it: the index is saved
// a while after a segment's last bytes are written, and a kill in between must not cost the segment.
// Where the playlist gives every piece's size the writer sizes the file first and fills it piece by
// piece, in any order, so only the pieces' checksums tell; a segment of unknown size comes in one write
// that reaches the file's name only whole (and nothing sizes its file before), so any bytes there are
// all of it, but only in a folder this writer kept (`renamedWholes`): one written in place (another
// writer's, or a torn write of an older build) may hold any part of it, and nothing can tell which.
bool holdsWholeSegment(const core::tarnel::MetaData& meta, const core::tarnel::MetaSegment& segment,
                       const std::string& path, int64_t fileSize, bool renamedWholes) {
    const auto& pieces = segment.pieces;
    if (pieces.empty() || fileSize <= 0)
        return false;
    if (Channel::arrivesInOneAnswer(segment))
        return renamedWholes;
    const bool checkable =
        std::all_of(pieces.begin(), pieces.end(),
                    [](const core::tarnel::MetaPiece& piece) { return piece.size > 0 && !piece.wild; });
    if (!checkable || fileSize != segment.size)
        return false;
    // A piece at a time, so that a large segment is never held whole.
    File file;
    if (!file.open(path, File::ModeRead | File::ModeBinary))
        return false;
    std::string data;
    return std::all_of(pieces.begin(), pieces.end(), [&](const core::tarnel::MetaPiece& piece) {
        data.clear();
        return piece.offset >= 0 && file.seek(piece.offset, 0) && file.read(data, piece.size) == piece.size &&
               meta.verifyPiece(piece, data.data(), data.size());
    });
}

}  // namespace

int64_t Channel::receivedBytes() const {
    return statData_->totalReceiveBytes;
}

int64_t Channel::completedDuration() const {
    int64_t total = 0;
    if (standardMeta_) {
        for (const auto& segment : metaData_->segments) {
            if (segment.completedTime > 0)
                total += segment.duration;
        }
    }
    return total > 0 ? total : totalFinishedTime_;
}

int64_t Channel::storedBytes() const {
    int64_t total = 0;
    for (const auto& segment : metaData_->segments) {
        if (segment.completedTime > 0)
            total += segment.completedSize;
    }
    return total;
}

bool Channel::saveIndex(const std::string& reason) {
    indexSavePosted_ = false;
    if (!opened || !indexReady_ || !File::exists(itemDirectory_))
        return true;
    const int64_t started = core::common::getCurrentTime();
    indexChanged_ = false;
    json::Value root(json::objectValue);
    root["version"] = json::Value("0.1");
    root["saveTime"] = json::Value(static_cast<Int64>(core::common::getTimeOfDay()));
    root["taskId"] = json::Value(taskid);
    // Tells a later load that a whole segment of unknown size found at its name was renamed there whole.
    root[kRenamedWholesKey] = json::Value(true);
    statData_->writeBrief(root["stat"]);
    std::vector<int64_t> finished;
    std::vector<int64_t> unfinished;
    for (const auto& segment : metaData_->segments) {
        if (segment.completedTime <= 0) {
            unfinished.push_back(segment.id);
            continue;
        }
        finished.push_back(segment.id);
        // Each finished segment's file is closed once, at the first save after it completed.
        if (closedSegments_.insert(segment.id).second)
            bucket_->closeObject(metaData_->channelUrl(segment.id));
    }
    // The text is made and written on the writer once the segment data written before it is on the
    // disk; an index that counts data a failed write lost is not written (the failure saves one).
    auto text = std::make_shared<IndexDocument>(std::move(root), *metaData_);
    auto cost = std::make_shared<int64_t>(0);
    std::weak_ptr<Channel> weak = std::static_pointer_cast<Channel>(weak_from_this().lock());
    ++indexWrites_;
    bucket_->whenWritten([writer = &manager_.writer(), text, cost, path = indexPath_,
                          abandoned = bucket_->abandoned(),
                          done = [weak, cost, built = core::common::getCurrentTime() - started] {
                              if (auto self = weak.lock()) {
                                  --self->indexWrites_;
                                  self->lastIndexSaveCost_ = built + *cost;
                              }
                          }](bool intact) {
        std::function<void()> job = [] {};
        if (intact)
            job = [text, cost, path, abandoned] {
                if (abandoned->load())
                    return;
                const int64_t begun = core::common::getCurrentTime();
                writeWholeFile(path, text->toFastString());
                *cost = core::common::getCurrentTime() - begun;
            };
        writer->post(std::move(job), done);
    });
    lastIndexSave_ = now();
    const int64_t size = metaData_->dataSize;
    Log::info(
        "logic::download::Channel(%d)::save meta state for channel(%s), task(%s), segment(%s|%s), "
        "progress(%s), onOpen(%s), open(%s), urgent(%d), time used( %ld ), from(%s)",
        __LINE__, id.c_str(), taskid.c_str(), idRuns(finished).c_str(), idRuns(unfinished).c_str(),
        size < 1 ? "0" : std::to_string(receivedBytes() * 99 / size).c_str(), indexReady_ ? "true" : "false",
        opened ? "true" : "false", static_cast<int>(urgentIndex),
        static_cast<long>(core::common::getCurrentTime() - started), reason.c_str());
    return true;
}

void Channel::settleIndex() {
    // Only a task with work of its own on the writers waits: a drain waits for every task's work, a long
    // index save of another among it. An index save passes the data writer before it reaches the writer.
    if (indexWrites_ > 0 || !bucket_->idle())
        bucket_->settle();
    if (indexWrites_ > 0)
        manager_.writer().drain();
}

bool Channel::loadIndex() {
    settleIndex();
    if (!File::exists(indexPath_))
        return false;
    json::Value root;
    if (!readIndexFile(indexPath_, root, __LINE__))
        return false;
    if (root["taskId"].asString() != taskid) {
        Log::info("logic::download::Channel(%d)::Player task id(%s) not match state(%s), drop state(%s)",
                  __LINE__, taskid.c_str(), root["taskId"].asString().c_str(), indexPath_.c_str());
        return false;
    }
    const logic::base::StatData statCopy = *statData_;
    const std::vector<core::tarnel::MetaSegment> segmentsCopy = metaData_->segments;
    const json::Value& meta = root["meta"];
    if (root["stat"].isObject())
        statData_->readBrief(root["stat"]);
    metaData_->loadStates(meta);
    // A size the playlist gives must match; one estimated from a first segment may have been saved
    // here or in the state file first, so the segment files decide instead.
    const int64_t storedSize = meta["dataSize"].asInt64();
    if ((playlistSize_ > 0 && storedSize != playlistSize_) ||
        meta["p2pGroupId"].asString() != metaData_->p2pGroupId) {
        *statData_ = statCopy;
        metaData_->segments = segmentsCopy;
        Log::info(
            "logic::download::Channel(%d)::Meta data size(%ld/%ld) or p2p group id(%s/%s) not match), drop "
            "state(%s)",
            __LINE__, static_cast<long>(meta["dataSize"].asInt64()), static_cast<long>(metaData_->dataSize),
            meta["p2pGroupId"].asString().c_str(), metaData_->p2pGroupId.c_str(), indexPath_.c_str());
        return false;
    }
    if (playlistSize_ <= 0 && storedSize > 0) {
        metaData_->dataSize = sizeBackup_ = storedSize;
        standardMeta_ = true;
    }
    resumeOffset_ = 0;
    statData_->totalReceiveBytes = 0;
    // A segment file that is not kept goes on the data writer, before any new write of it there.
    const auto drop = [this](const std::string& path) {
        manager_.dataWriter().post([root = manager_.root(), path] {
            if (!root.removeFile(path))
                Log::info("logic::download::Channel(%d)::Delete local segment(%s) failed (%u:%s)", __LINE__,
                          path.c_str(), errno, std::strerror(errno));
        });
    };
    std::string deleted;
    std::string found;
    bool leading = true;
    const int64_t loadedAt = core::common::getCurrentTime();
    const bool renamedWholes = root[kRenamedWholesKey].asBool();
    for (auto& segment : metaData_->segments) {
        std::string path = itemDirectory_ + "/" + std::to_string(segment.id) + ".ts";
        File::normalizePath(path);
        core::common::FileInfo info;
        const bool present = File::getInfo(path, info);
        if (present && segment.completedTime < 1 &&
            holdsWholeSegment(*metaData_, segment, path, static_cast<int64_t>(info.size), renamedWholes)) {
            for (auto& piece : segment.pieces)
                piece.completedTime = loadedAt;
            if (segment.size <= 0)
                segment.size = static_cast<int32_t>(std::min<uint64_t>(info.size, INT32_MAX));
            segment.completedTime = loadedAt;
            segment.completedSize = static_cast<int64_t>(info.size);
            found += std::to_string(segment.id) + " ";
        }
        const bool complete = segment.completedTime >= 1;
        // A complete segment's file must still hold what was received; a shorter one is fetched again.
        const bool whole = present && (segment.completedSize <= 0 ||
                                       static_cast<int64_t>(info.size) >= segment.completedSize);
        if ((segment.completedPieceCount > 0 || complete) && !whole) {
            Log::info("base::download::channel(%d)::reset segment(%ld)", __LINE__,
                      static_cast<long>(segment.id));
            if (present)
                drop(path);
            segment.resetReceiveState();
            leading = false;
            continue;
        }
        if (!complete) {
            if (present) {
                drop(path);
                deleted += std::to_string(segment.id) + " ";
                Log::info("base::download::channel(%d)::reset segment(%ld)", __LINE__,
                          static_cast<long>(segment.id));
            }
            segment.resetReceiveState();
            leading = false;
            continue;
        }
        // An index written before pieces were recorded marks only the segment complete: its pieces
        // are complete with it.
        for (auto& piece : segment.pieces) {
            if (piece.completedTime < 1)
                piece.completedTime = segment.completedTime;
        }
        segment.completedPieceCount = static_cast<int64_t>(segment.pieces.size());
        statData_->totalReceiveBytes += segment.completedSize;
        if (leading)
            resumeOffset_ = segment.startTime + segment.duration;
    }
    const int64_t size = metaData_->dataSize;
    if (!found.empty())
        Log::info("logic::download::Channel(%d)::Keep whole local segment(%s) the index had not recorded",
                  __LINE__, found.c_str());
    Log::info(
        "logic::download::Channel(%d)::Delete local segment(%s), now progress(%.10g)", __LINE__,
        deleted.c_str(),
        size < 1 ? 0.0 : static_cast<double>(statData_->totalReceiveBytes) * 99 / static_cast<double>(size));
    rangeWalk_.forget();
    updateRanges(rangeMessage);
    return true;
}

bool Channel::verifyLoaded() {
    if (state_ == kStateFinished)
        return true;
    bool usable = false;
    json::Value root;
    if (!File::exists(indexPath_)) {
        Log::error("logic::download::Channel(%d):: index json (%s) is not exist, state(%s), task(%s)",
                   __LINE__, indexPath_.c_str(), stateName(state_), taskid.c_str());
    } else if (readIndexFile(indexPath_, root, __LINE__)) {
        const json::Value& meta = root["meta"];
        if (root["taskId"].asString() != taskid) {
            Log::info(
                "logic::download::Channel(%d)::download task id(%s) not match state(%s), drop state(%s)",
                __LINE__, taskid.c_str(), root["taskId"].asString().c_str(), indexPath_.c_str());
        } else if (meta.isObject() && meta.isMember("segments") && meta["segments"].isObject() &&
                   meta["segments"].size() == 0) {
            Log::info("logic::download::Channel(%d)::download task id(%s) metaData size is null", __LINE__,
                      taskid.c_str());
        } else {
            usable = true;
        }
    }
    if (state_ == kStateStarted || state_ == kStatePending)
        state_ = usable ? kStatePending : kStatePaused;
    return true;
}

bool Channel::writeLocalPlaylist() {
    if (itemDirectory_.empty() || !File::exists(itemDirectory_))
        return true;
    lastPlaylistWrite_ = now();
    manager_.writer().post(
        [path = playlistPath_, text = metaData_->m3u8Text, abandoned = bucket_->abandoned()] {
            if (!abandoned->load())
                writeWholeFile(path, text);
        });
    return true;
}

void Channel::loadJson(const json::Value& element) {
    state_ = element["state"].asInt();
    metaData_->dataSize = sizeBackup_ = element["size"].asInt64();
    statData_->totalReceiveBytes = element["finishedSize"].asInt64();
    if (element.isMember("downloadSpeedRatio"))
        context_->downloadSpeedRatio =
            core::tarnel::Context::boundedSpeedRatio(element["downloadSpeedRatio"]);
    createTime = storedMicros(element["createTime"].asInt64());
    errorCode_ = element["errorCode"].asInt();
    errorDetails_ = element["errorDetails"].asString();
    finishedTime_ = storedMicros(element["finishedTime"].asInt64());
    transferCompletedTime_ = storedMicros(element["transferCompletedTime"].asInt64());
    realTotalSize_ = element["realTotalSize"].asInt64();
    standardMeta_ = element["isStandardMeta"].asBool();
    totalFinishedTime_ = element["totalFinishedTime"].asInt64();
    storedTotalDuration_ = metaData_->totalDuration = element["totalDuration"].asInt64();
}

bool Channel::saveJson(json::Value& element) {
    element = json::Value(json::objectValue);
    element["id"] = element["taskid"] = json::Value(taskid);
    element["name"] = json::Value(name_);
    element["appTag"] = element["app_tag"] = openParams["apptag"];
    element["filename"] = json::Value(fileName_);
    element["fileext"] = openParams["fileext"];
    element["state"] = json::Value(state_);
    element["stateName"] = element["state_name"] = json::Value(stateName(state_));
    element["url"] = json::Value(url);
    element["filepath"] = element["filepath_tmp"] = json::Value(itemDirectory_);
    element["errorCode"] = element["error_code"] = json::Value(errorCode_);
    const std::string& converterError = converter_->getErrorDetails();
    element["errorDetails"] = json::Value(converterError.empty() ? errorDetails_ : converterError);
    const int64_t size = metaData_->dataSize;
    const int64_t totalDuration =
        metaData_->totalDuration > 0 ? metaData_->totalDuration : storedTotalDuration_;
    const int64_t doneDuration = completedDuration();
    double progress = 0;
    if (finishedTime_ > 0)
        progress = 100;
    else if (standardMeta_)
        progress = totalDuration > 0
                       ? static_cast<double>(doneDuration) * 99 / static_cast<double>(totalDuration)
                       : 0;
    else
        progress = size > 0 ? static_cast<double>(receivedBytes()) * 99 / static_cast<double>(size) : 0;
    element["progress"] = json::Value(progress);
    element["downloadRate"] = element["download_rate"] =
        json::Value(static_cast<Int64>(statData_->urgentReceiveSpeed));
    element["downloadRateLastest"] = json::Value(static_cast<Int64>(statData_->lastReceiveSpeed));
    element["realTotalSize"] = json::Value(static_cast<Int64>(finishedTime_ > 0 ? realTotalSize_ : size));
    element["size"] =
        json::Value(static_cast<Int64>(standardMeta_ && finishedTime_ > 0 ? realTotalSize_ : size));
    double finishedSize = static_cast<double>(receivedBytes());
    if (standardMeta_) {
        finishedSize = finishedTime_ > 0 ? static_cast<double>(realTotalSize_)
                       : totalDuration > 0
                           ? static_cast<double>(doneDuration) / static_cast<double>(totalDuration) *
                                 static_cast<double>(size)
                           : 0;
    }
    element["finishedSize"] = element["finished_size"] = json::Value(finishedSize);
    element["createTime"] = element["create_time"] = json::Value(static_cast<Int64>(createTime / 1000000));
    element["finishedTime"] = element["finished_time"] =
        json::Value(static_cast<Int64>(finishedTime_ / 1000000));
    element["transferCompletedTime"] = json::Value(static_cast<Int64>(transferCompletedTime_ / 1000000));
    element["removedState"] = element["removed_state"] = json::Value(0);
    element["downloadSpeedRatio"] = json::Value(context_->downloadSpeedRatio);
    element["urgentSegmentIndex"] = json::Value(static_cast<Int64>(urgentIndex));
    element["urgentSegmentId_"] = json::Value(static_cast<Int64>(urgentSegmentId));
    element["dataDirectory"] = json::Value(dataDirectory_);
    element["downloadtype"] = json::Value(1);
    element["mediatype"] = json::Value("m3u8");
    element["priority"] = json::Value(order_);
    element["p2pratio"] = json::Value(statData_->shareReceiveRatio);
    element["m3u8path"] = json::Value(playlistPath_);
    element["m3u8playurl"] = json::Value(playAddress_);
    element["isStandardMeta"] = json::Value(standardMeta_);
    element["totalFinishedTime"] = json::Value(static_cast<Int64>(doneDuration));
    element["totalDuration"] = json::Value(static_cast<Int64>(totalDuration));
    return true;
}

}  // namespace logic::download
