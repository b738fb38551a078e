#pragma once
// The one face the download manager sees of every task kind: the queue reads and writes its state
// and order through it, starts, stops and acts on it, and asks it for its JSON element.

#include <cstdint>
#include <string>

namespace json {
class Value;
}

namespace logic::download {

enum TaskState {
    kStateInit = 0,
    kStateStarted = 1,
    kStateFinished = 2,
    kStatePending = 3,
    kStateFailed = 4,
    kStatePaused = 5,
    kStateRemoved = 6,
    kStateConverting = 7,
};

// "unknown" for a number outside the table.
const char* stateName(int state);

// Whole seconds of a stored element as microseconds; a value no clock reaches (a damaged or hostile state
// file) reads as 0.
inline int64_t storedMicros(int64_t seconds) {
    return seconds > 0 && seconds < (int64_t{1} << 40) ? seconds * 1000000 : 0;
}

class DownloadTask {
  public:
    virtual int& state() = 0;
    virtual bool start() = 0;
    virtual void stateJson(json::Value& element) = 0;
    virtual bool doAction(const std::string& action, const json::Value& params) = 0;
    virtual bool saveJson(json::Value& element) = 0;
    virtual bool verifyLoaded() = 0;
    virtual const std::string& taskId() const = 0;
    // Ends every transfer; the state stays as it was.
    virtual bool stop() = 0;
    virtual void itemJson(json::Value& element, bool full) = 0;
    virtual const std::string& tempFilePath() const = 0;
    virtual const std::string& filePath() const = 0;
    virtual int& order() = 0;
    virtual void deleteFiles() = 0;
    virtual void setKeepFiles(bool keep) = 0;
    virtual void pause() = 0;
    virtual void suspend() = 0;
    virtual bool isChannel() const = 0;
    virtual void loadJson(const json::Value& element) = 0;

  protected:
    ~DownloadTask() = default;
};

}  // namespace logic::download
