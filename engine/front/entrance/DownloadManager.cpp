/*
 * Keeps the list of download tasks in memory and changes it on request. createTask adds or
 * replaces a task, doAction reorders, removes or marks one, and the state methods copy the list
 * into JSON. The order of tasks_ is the order reported, and a task is found by its id, which
 * createTask keeps unique.
 */
#include "engine/front/entrance/DownloadManager.h"

#include <algorithm>

#include "engine/transport/Enviroment.h"

namespace logic::download {

HttpManager::HttpManager(logic::base::Manager&, core::tarnel::Enviroment& enviroment,
                         logic::base::EventListener*)
    : enviroment_(enviroment) {}

bool HttpManager::initialize() {
    return true;
}

void HttpManager::close() {
    running_ = false;
}

// Only running tasks go back to pending; a paused task stays paused.
void HttpManager::suspend() {
    for (auto& task : tasks_) {
        if (task.state == "running")
            task.state = "pending";
    }
}

int HttpManager::createTask(const std::string& url, const json::Value& params,
                            const std::map<std::string, std::string>&, logic::base::EventListener*,
                            bool readd, std::string& message) {
    std::string id = params.get("taskid", json::Value("")).asString();
    if (url.empty() || id.empty()) {
        message = "url or task id empty";
        return 0;
    }
    std::string filePath = params.get("filepath", json::Value("")).asString();
    if (url.size() > kMaxTextBytes || id.size() > kMaxTextBytes || filePath.size() > kMaxTextBytes) {
        message = "url, task id or file path too long";
        return 0;
    }
    auto found = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& task) { return task.id == id; });
    if (found != tasks_.end() && !readd) {
        message = "task exists";
        return 0;
    }
    // The limit applies to new ids only, so a task already listed can be re-added while the list
    // is full.
    if (found == tasks_.end() && tasks_.size() >= kMaxTasks) {
        message = "too many tasks";
        return 0;
    }
    Task task;
    task.id = id;
    task.url = url;
    task.filePath = filePath;
    // Re-adding overwrites the whole entry, so the task keeps its place in the list but its state
    // returns to "pending".
    if (found != tasks_.end()) {
        *found = task;
    } else {
        tasks_.push_back(task);
    }
    message = readd ? "task readded" : "task added";
    return 1;
}

bool HttpManager::doAction(const std::string& action, const std::string& taskId, const json::Value&) {
    // Handled before the lookup because it needs no task id.
    if (action == "deleteall") {
        tasks_.clear();
        return true;
    }
    auto found =
        std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& task) { return task.id == taskId; });
    if (found == tasks_.end())
        return false;
    if (action == "pause") {
        found->state = "paused";
    } else if (action == "resume") {
        found->state = "pending";
    } else if (action == "prefer") {
        // Moves the task to the front and keeps the others in order: preferring C in A, B, C, D
        // gives C, A, B, D.
        std::rotate(tasks_.begin(), found, found + 1);
    } else if (action == "up") {
        // The first task cannot move up, nor the last one down; both requests still return true
        // and change nothing.
        if (found != tasks_.begin())
            std::iter_swap(found, found - 1);
    } else if (action == "down") {
        if (found + 1 != tasks_.end())
            std::iter_swap(found, found + 1);
    } else if (action == "remove" || action == "delete") {
        tasks_.erase(found);
    } else {
        return false;
    }
    return true;
}

bool HttpManager::startDownload() {
    // With autoDownload set, starting and stopping by request are refused and running_ keeps its
    // value.
    if (enviroment_.autoDownload)
        return false;
    running_ = true;
    return true;
}

bool HttpManager::stopDownload() {
    if (enviroment_.autoDownload)
        return false;
    running_ = false;
    return true;
}

void HttpManager::stateList(const json::Value&, json::Value& resources) const {
    for (const auto& task : tasks_) {
        json::Value item(json::objectValue);
        item["taskid"] = json::Value(task.id);
        item["url"] = json::Value(task.url);
        item["filepath"] = json::Value(task.filePath);
        item["state"] = json::Value(task.state);
        resources.append(item);
    }
}

void HttpManager::channelsState(const json::Value& params, json::Value& report) const {
    json::Value& channels = report["channels"];
    // An array already filled by Manager::currentState is kept, so channels and tasks end up in
    // one list.
    if (channels.isNull())
        channels = json::Value(json::arrayValue);
    stateList(params, channels);
}

}  // namespace logic::download
