#include "source/rtmfpstack/sources/log_sink.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rtmfplib {

namespace {

// Forwards every log record to the owner's sink as one formatted line.
class SimpleSink : public google::LogSink {
  public:
    explicit SimpleSink(simple_sink* owner) : owner_(owner) {}
    simple_sink* owner() const { return owner_; }

    void send(google::LogSeverity severity, const char*, const char* base_filename, int line,
              const struct ::tm*, const char* message, size_t message_len) override {
        int nameLen = static_cast<int>(std::min<size_t>(std::strlen(base_filename), 100));
        int msgLen = static_cast<int>(std::min<size_t>(message_len, 380));
        int n = std::snprintf(buffer_, sizeof buffer_, "[%.*s : l%d] %.*s", nameLen, base_filename, line,
                              msgLen, message);
        if (n < 0)
            return;
        int level = 0;
        switch (severity) {
            case google::GLOG_INFO:
                level = 1;
                break;
            case google::GLOG_WARNING:
                level = 2;
                break;
            case google::GLOG_ERROR:
                level = 3;
                break;
            case google::GLOG_FATAL:
                level = 4;
                break;
            default:
                break;
        }
        owner_->log(level, buffer_, std::min<size_t>(static_cast<size_t>(n), sizeof buffer_ - 1));
    }

  private:
    simple_sink* owner_;
    char buffer_[512];
};

SimpleSink* process_sink = nullptr;

}  // namespace

void install_log_sink(simple_sink* owner) {
    if (!process_sink) {
        if (!google::IsGoogleLoggingInitialized())
            google::InitGoogleLogging("RTMFPLIB");
        FLAGS_logtostderr = false;
        FLAGS_alsologtostderr = false;
        FLAGS_stderrthreshold = google::GLOG_FATAL;
        FLAGS_minloglevel = google::GLOG_INFO;
        for (int s = google::GLOG_INFO; s < google::NUM_SEVERITIES; ++s)
            google::SetLogDestination(s, "");
        LOG(WARNING) << "WARN: This is a test and should not show in console";
        LOG(ERROR) << "ERR: This is a test and should not show in console";
    } else {
        // The replaced owner stops receiving; its forwarder belongs to us and goes.
        google::RemoveLogSink(process_sink);
        delete process_sink;
    }
    process_sink = new SimpleSink(owner);
    google::AddLogSink(process_sink);
}

void remove_log_sink(simple_sink* owner) {
    if (!process_sink || process_sink->owner() != owner)
        return;
    google::RemoveLogSink(process_sink);
    delete process_sink;
    process_sink = nullptr;
    google::ShutdownGoogleLogging();
}

}  // namespace rtmfplib
