#pragma once
// What the local server uses of the engine's download manager: the task list that the download
// requests add to, act on and report. The task transfers themselves belong to the download layer;
// until it is plugged in, tasks are kept and reported but not transferred.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"

namespace core::tarnel {
class Enviroment;
}

namespace logic::base {
class EventListener;
class Manager;
}  // namespace logic::base

namespace logic::download {

class HttpManager {
  public:
    // The list and its texts are bounded, so that a state report of it stays small enough to make
    // at once: more tasks than a device keeps, and addresses and paths far longer than real ones.
    static constexpr size_t kMaxTasks = 1000;
    static constexpr size_t kMaxTextBytes = 8192;

    HttpManager(logic::base::Manager& channels, core::tarnel::Enviroment& enviroment,
                logic::base::EventListener* listener);
    virtual ~HttpManager() = default;

    bool initialize();
    void close();
    void suspend();

    // 1 when the task was added (or re-added), 0 with the reason in `message` otherwise.
    int createTask(const std::string& url, const json::Value& params,
                   const std::map<std::string, std::string>& headers, logic::base::EventListener* listener,
                   bool readd, std::string& message);
    bool doAction(const std::string& action, const std::string& taskId, const json::Value& params);
    bool startDownload();
    bool stopDownload();
    void stateList(const json::Value& params, json::Value& resources) const;
    void channelsState(const json::Value& params, json::Value& report) const;

  private:
    struct Task {
        std::string id;
        std::string url;
        std::string filePath;
        std::string state = "pending";
        int priority = 0;
    };

    core::tarnel::Enviroment& enviroment_;
    std::vector<Task> tasks_;
    bool running_ = false;
};

}  // namespace logic::download
