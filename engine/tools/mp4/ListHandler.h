#pragma once
// The conversion handle a download channel holds for its item, and the interface through which a
// conversion reports back to that channel.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tools::mp4tool {

class ConvertListener {
  public:
    virtual ~ConvertListener() = default;
    virtual void onConvertEvent(int event) = 0;
    virtual void onConvertComplete(int errorCode) = 0;
};

class ListHandler : public std::enable_shared_from_this<ListHandler> {
  public:
    explicit ListHandler(ConvertListener* listener);
    virtual ~ListHandler();

    // Sets the stop flag and waits for the worker. False when there is no worker or it cannot be
    // joined (called from the worker itself).
    bool stop();
    bool join();

    // Polled by the demultiplexer and the writer between packets and samples.
    bool isStopped() const { return stopped.load(std::memory_order_relaxed); }
    const std::string& getErrorDetails() const { return errorDetails; }
    ConvertListener* getListener() const { return listener; }

  private:
    std::atomic<bool> stopped{true};
    ConvertListener* listener = nullptr;
    std::string errorDetails;
    std::thread worker;
};

}  // namespace tools::mp4tool
