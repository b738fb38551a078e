#pragma once
// The engine's offline download queue: an ordered list of at most 1000 tasks behind the local API's
// "/download/" requests, run a few at a time (none while something plays, in automatic mode), kept
// in the state file "vrn-download-states.json" so that it survives restarts. Engine thread only; its
// file saves and removals run on workers of its own.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/download/DownloadRoot.h"
#include "engine/download/FileWorker.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
}

namespace logic::base {
class EventListener;
class Manager;
class SourceChannel;
}  // namespace logic::base

namespace protocol::base {
class Pool;
}  // namespace protocol::base

namespace logic::download {

class DownloadTask;

class HttpManager : public std::enable_shared_from_this<HttpManager> {
  public:
    static constexpr size_t kCapacity = 1000;
    // Longer texts in a request are refused: no real address, path or name comes near.
    static constexpr size_t kMaxTextBytes = 8192;
    static constexpr const char* kStateFileName = "vrn-download-states.json";

    // `clock` runs the HLS tasks' timers and reports: the engine's steady clock in service.
    HttpManager(boost::asio::io_context& ioService, logic::base::Manager& channels,
                core::tarnel::Enviroment& enviroment, logic::base::EventListener* listener,
                protocol::base::Clock& clock);
    HttpManager(boost::asio::io_context& ioService, logic::base::Manager& channels,
                core::tarnel::Enviroment& enviroment, logic::base::EventListener* listener);
    ~HttpManager();

    bool initialize();
    void close();
    int createTask(const std::string& url, const json::Value& params,
                   const std::map<std::string, std::string>& requestHeaders, bool readd,
                   std::string& message);
    bool doAction(const std::string& action, const std::string& taskId, const json::Value& params);
    bool startDownload();
    bool stopDownload();
    void suspendDownloads();
    void schedule(bool save);
    // Asks for the state file to be saved. Changes in a burst are saved together, once per write, and
    // the write runs on the state file's writer; false when there is no state file.
    bool saveTasks();
    // Runs `done` on the loop once the state file holds the queue as it stands now, that is once the
    // first write begun from here on has ended, telling whether it was written; a change is answered
    // only then, so that a kill right after its answer cannot lose it. At once, with true, when there is
    // no state file: such a queue is never kept on the disk. With false when that write has not ended
    // within the setting downloadSaveWait (a disk that never returns), so no answer is held for good.
    void whenSaved(std::function<void(bool saved)> done);
    void loadTasks();
    bool readStateFile(const std::string& path, json::Value& items);
    void getDownloadStates(json::Value& resources);
    // The elements of getDownloadStates as JSON text, comma-separated, handed to `done` once built. The
    // list is built a batch of tasks per turn of the engine loop, so a long queue never holds the thread
    // for long; the queue is taken as it stands at the call. `done` is not called when the manager goes
    // first.
    void listDownloadStates(std::function<void(std::string elements)> done);
    void getChannelStates(const json::Value& request, json::Value& report);

    // Where tasks may write; every path they are given is confined to it.
    const DownloadRoot& root() const { return root_; }
    // Runs the saves of the tasks' own files (indexes, playlists), in the order given.
    FileWorker& writer() { return *writer_; }
    // Writes the tasks' downloaded bytes, apart from the saves so that a long save never holds them.
    FileWorker& dataWriter() { return *dataWriter_; }
    // Removes a file or folder inside the root: it leaves its place at once (moved aside, so the name
    // is free again) and goes from the disk off the loop. False when it is there but outside the root.
    bool discard(const std::string& path);
    // The folder inside the root where discarded files wait for their removal.
    std::string discardFolder() const;
    boost::asio::io_context& ioService() { return ioService_; }
    core::tarnel::Enviroment& enviroment() { return enviroment_; }
    size_t taskCount() const { return tasks_.size(); }
    // The play channels' manager and the local server's channel events, which HLS tasks share.
    logic::base::Manager& channels() { return channels_; }
    logic::base::EventListener* listener() const { return listener_; }
    protocol::base::Clock& clock() const { return clock_; }

    // Makes the node pool of an HLS task; absent: the engine's own pool.
    std::function<std::shared_ptr<protocol::base::Pool>(logic::base::SourceChannel& channel)> nodePoolMaker;
    const std::string& stateFilePath() const { return stateFilePath_; }

  private:
    // A task's element as last written to the state file, and the state and place it was written in.
    // The text is never changed once made, so that a save on the state file's writer can hold it.
    struct SavedElement {
        std::shared_ptr<const std::string> text;
        int state = -1;
        int order = -1;
    };
    struct Entry {
        DownloadTask* task = nullptr;
        std::shared_ptr<void> owner;
        std::shared_ptr<SavedElement> saved = std::make_shared<SavedElement>();
    };

    static constexpr size_t kListBatch = 50;
    struct Listing;
    void continueListing(const std::shared_ptr<Listing>& listing);
    void describe(DownloadTask* task, json::Value& element);

    using Position = std::list<Entry>::iterator;

    Entry makeTask(const std::string& url, const json::Value& params, bool restored, std::string& message);
    // Every change of the queue goes through these, which keep the lookups by id and by file and the
    // orders (1 for the first task on) true, touching only what moved.
    void append(Entry entry);
    Position take(Position at);
    void renumber(Position from, Position to);
    // The first task in the queue that an add of this id and file meets: the same id, or an unfinished
    // task on the same file.
    Position findClash(const std::string& taskId, const std::string& filePath);
    void relocatePaths(json::Value& params, const json::Value& element) const;
    void loadItem(const json::Value& element);
    bool openPlayChannels() const;
    void startTimer();
    void onTimer();
    // The state file's elements; only those of tasks that may have changed since the last save are built
    // again, the others are the texts already made.
    std::vector<std::shared_ptr<const std::string>> stateElements();
    static std::string stateText(const std::vector<std::shared_ptr<const std::string>>& elements,
                                 int64_t saveTime);
    void writeState();
    // Answers every wait that write `write` covers.
    void releaseWaits(uint64_t write, bool saved);

    boost::asio::io_context& ioService_;
    logic::base::Manager& channels_;
    core::tarnel::Enviroment& enviroment_;
    logic::base::EventListener* listener_;
    protocol::base::Clock& clock_;
    DownloadRoot root_;
    int64_t lastSaveTime_ = 0;
    uint64_t parallelLimit_ = 3;
    bool initialized_ = false;
    bool autoDownload_ = true;
    bool startRequested_ = false;
    std::string stateFilePath_;
    std::list<Entry> tasks_;
    std::unordered_map<std::string, Position> byTaskId_;
    std::unordered_multimap<std::string, Position> byFilePath_;
    // The tasks that may be pending or running: those the queue made, loaded or acted on since a round
    // last saw them otherwise (a task leaves those states on its own, but enters them only through the
    // queue). A round looks at these alone.
    std::unordered_set<DownloadTask*> active_;
    bool scheduling_ = false;
    bool rescheduleWanted_ = false;
    bool saveWanted_ = false;
    bool savePosted_ = false;
    bool saveWriting_ = false;
    // Writes of the state file begun so far; a wait is for the write of a number, and any later one
    // covers it too.
    uint64_t writesBegun_ = 0;
    // Answered once: by the end of its write or by its bound, whichever comes first.
    struct SaveAnswer;
    struct SaveWait {
        uint64_t write = 0;
        std::shared_ptr<SaveAnswer> answer;
    };
    // In the order of their writes.
    std::deque<SaveWait> saveWaits_;
    uint64_t discarded_ = 0;
    std::unique_ptr<FileWorker> writer_;
    // Writes the state file alone: a change's answer waits for its save, which must not queue behind a
    // long index save of a big film on the writer.
    std::unique_ptr<FileWorker> stateWriter_;
    std::unique_ptr<FileWorker> remover_;
    // Goes before the writer: what is left on it may still hand saves to the writer.
    std::unique_ptr<FileWorker> dataWriter_;
    // A steady timer on the engine thread, kept out of this header.
    struct Timer;
    std::unique_ptr<Timer> timer_;
};

}  // namespace logic::download
