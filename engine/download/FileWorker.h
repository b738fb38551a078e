#pragma once
// A thread of the download queue's own for slow file work (whole-file saves with their flush to the
// disk, the removal of a task's files), so that the engine loop, and the local API it serves, never
// waits on the disk. Jobs run one at a time in the order given.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace boost::asio {
class io_context;
}

namespace logic::download {

class FileWorker {
  public:
    // `loop` runs the completions; it must outlive the worker.
    explicit FileWorker(boost::asio::io_context& loop);
    // Runs every job already given, then ends the thread.
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Runs `job` on the worker; `done`, when given, runs on the loop once the job has.
    void post(std::function<void()> job, std::function<void()> done = {});
    // Returns once every job given so far has run (their completions may still wait on the loop).
    void drain();

  private:
    void run();

    boost::asio::io_context& loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace logic::download
