/*
 * Queues jobs for one thread and posts each job's completion back to the loop; a mutex guards the
 * queue and the two flags.
 */
#include "engine/download/FileWorker.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace logic::download {

// thread_ is declared last, so the mutex, conditions and queue exist before run() starts using
// them.
FileWorker::FileWorker(boost::asio::io_context& loop) : loop_(loop), thread_([this] { run(); }) {}

FileWorker::~FileWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FileWorker::post(std::function<void()> job, std::function<void()> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back([this, job = std::move(job), done = std::move(done)]() mutable {
            job();
            if (done)
                boost::asio::post(loop_, std::move(done));
        });
    }
    wake_.notify_one();
}

void FileWorker::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A running job has already left the queue, hence the busy_ test.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void FileWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        // ending_ counts only once the queue is empty.
        if (jobs_.empty()) {
            if (ending_)
                return;
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while the job runs, so that post() does not wait for the disk.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

}  // namespace logic::download
