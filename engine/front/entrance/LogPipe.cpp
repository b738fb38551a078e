#include "engine/front/entrance/LogPipe.h"

#include <algorithm>
#include <set>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"

namespace core::entrance {

namespace {

// Whether a record passes the level, filter and tag tests shared by both queries.
bool isTaken(const LogPipe::Record& record, int32_t levelMask, const std::string& filter, bool testTags,
             const std::set<std::string>& tagSet) {
    if ((record.level & levelMask) == 0) {
        return false;
    }
    if (!filter.empty() && record.content.find(filter) == std::string::npos) {
        return false;
    }
    return !testTags || tagSet.count(record.tag) != 0;
}

}  // namespace

void LogPipe::append(int32_t level, const std::string& tag, const std::string& content) {
    // No logging in here: the log's hook calls this, so a record would call itself.
    Record record;
    record.level = level;
    record.localTime = common::getTimeOfDay();
    record.absTime = common::getCurrentTime();
    record.content = content;
    record.tag = tag;
    std::lock_guard<std::mutex> lock(mutex_);
    record.id = ++counter_;
    records_.push_back(std::move(record));
    if (static_cast<int64_t>(records_.size()) > capacity_) {
        records_.pop_front();
    }
}

void LogPipe::queryJson(int64_t sinceId, int64_t sinceTime, int32_t levelMask, const std::string& tags,
                        const std::string& filter, int32_t limit, int64_t& lastTime, json::Value& results) {
    results = json::Value(json::arrayValue);
    std::set<std::string> tagSet;
    bool testTags = !tags.empty();
    if (testTags) {
        common::splitSet(tags, tagSet, ';');
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        const Record& record = *it;
        if (record.id <= sinceId || record.absTime <= sinceTime) {
            break;
        }
        if (!isTaken(record, levelMask, filter, testTags, tagSet)) {
            continue;
        }
        lastTime = std::max(lastTime, record.absTime);
        json::Value item(json::objectValue);
        item["id"] = json::Value(static_cast<json::Value::Int64>(record.id));
        item["localTime"] = json::Value(static_cast<json::Value::Int64>(record.localTime));
        item["absTime"] = json::Value(static_cast<json::Value::Int64>(record.absTime));
        item["level"] = json::Value(static_cast<int>(record.level));
        item["content"] = json::Value(record.content);
        results.append(item);
        if (results.size() >= static_cast<uint32_t>(limit)) {
            break;
        }
    }
}

void LogPipe::queryText(int64_t sinceTime, int32_t levelMask, const std::string& tags,
                        const std::string& filter, int32_t limit, std::string& output) {
    output.clear();
    std::set<std::string> tagSet;
    bool testTags = !tags.empty();
    if (testTags) {
        common::splitSet(tags, tagSet, ';');
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t count = 0;
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        const Record& record = *it;
        if (record.localTime <= sinceTime) {
            break;
        }
        if (!isTaken(record, levelMask, filter, testTags, tagSet)) {
            continue;
        }
        output.insert(
            0, common::format("[%s - %s] %s\r\n", common::formatTimestamp(record.localTime, true).c_str(),
                              common::Log::getLevelName(static_cast<unsigned>(record.level)),
                              record.content.c_str()));
        if (++count >= limit) {
            break;
        }
    }
}

int64_t LogPipe::getCounter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counter_;
}

size_t LogPipe::getRecordCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

}  // namespace core::entrance
