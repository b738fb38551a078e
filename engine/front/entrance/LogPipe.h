#pragma once
// Keeps the engine's most recent log records in memory (at most 1000) so local clients can read
// them over the local HTTP API as JSON ("/log/pipe") or as text lines ("/log/text").

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace json {
class Value;
}

namespace core::entrance {

class LogPipe {
  public:
    struct Record {
        int32_t level = 0;
        int64_t id = 0;
        int64_t localTime = 0;
        int64_t absTime = 0;
        std::string content;
        std::string tag;
    };

    LogPipe() = default;
    virtual ~LogPipe() = default;
    LogPipe(const LogPipe&) = delete;
    LogPipe& operator=(const LogPipe&) = delete;

    virtual bool open() { return true; }
    virtual bool close() { return true; }
    virtual void append(int32_t level, const std::string& tag, const std::string& content);
    // Newest first: records newer than both `sinceId` and `sinceTime` (engine clock, microseconds)
    // whose level is in `levelMask`, whose content holds `filter` and whose tag is one of the ";"
    // separated `tags`. `lastTime` is raised to the newest absTime returned.
    virtual void queryJson(int64_t sinceId, int64_t sinceTime, int32_t levelMask, const std::string& tags,
                           const std::string& filter, int32_t limit, int64_t& lastTime, json::Value& results);
    // Oldest first, one "[time - level] content\r\n" line per record newer than `sinceTime` (time of day).
    virtual void queryText(int64_t sinceTime, int32_t levelMask, const std::string& tags,
                           const std::string& filter, int32_t limit, std::string& output);

    int64_t getCounter() const;
    size_t getRecordCount() const;

  protected:
    int64_t counter_ = 0;
    int64_t capacity_ = 1000;
    std::deque<Record> records_;
    mutable std::mutex mutex_;
};

}  // namespace core::entrance
