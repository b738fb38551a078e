#pragma once
// The six message holders. Each embeds its request message; built from a record (the draining kinds take
// out only what changed since the last report and are invalid when nothing did) or from a stored request.

#include <cstdint>
#include <string>

#include "AppRequest.pb.h"
#include "EnvironmentRequest.pb.h"
#include "EventRequest.pb.h"
#include "MusicPlayRequest.pb.h"
#include "PlayRequest.pb.h"
#include "WidgetRequest.pb.h"
#include "tracker/MsgBase.h"

namespace orlis {

struct App;
struct Environment;
struct Event;
struct MusicPlay;
struct VideoPlay;
struct Widget;

// The steps every kind shares: the send with its "send_time" property, and the save into the store.
template <class Request>
class RequestMsg : public MsgBase {
  public:
    RequestMsg(int ext, int pri, std::string name, int typeIndex, std::string saveFormat)
        : MsgBase(ext, pri),
          name_(std::move(name)),
          typeIndex_(typeIndex),
          saveFormat_(std::move(saveFormat)) {}
    // A message read back from the unsent store: sent as it was stored.
    RequestMsg(const Request& stored, int ext, int pri, std::string name, int typeIndex,
               std::string saveFormat)
        : RequestMsg(ext, pri, std::move(name), typeIndex, std::move(saveFormat)) {
        request_ = stored;
        valid_ = true;
    }

    int sendToServer() override;
    bool saveToLocal() override;
    // Checks the message ahead of its first attempt and keeps room for the attempt's send time.
    void prepareToSend() override;
    int typeIndex() const override { return typeIndex_; }
    const std::string& className() const override { return name_; }
    bool isValid() const { return valid_; }
    const Request& request() const { return request_; }
    Request& request() { return request_; }

  protected:
    // Sets what every record of a run carries: when it happened, the run and the device.
    void stamp(int64_t timestamp);

    Request request_;
    bool valid_ = false;

  private:
    // Whether the message has its required fields and its size with a send time.
    void checkAhead(bool& complete, size_t& size);

    std::string name_;
    int typeIndex_;
    std::string saveFormat_;
    // What checkAhead found when the holder was queued, until an attempt may have changed the message.
    bool checkedAhead_ = false;
    bool checkedComplete_ = false;
    size_t checkedSize_ = 0;
};

// The frame type byte of a kind: its type index plus 3.
inline uint8_t frameType(int typeIndex) {
    return static_cast<uint8_t>(typeIndex + 3);
}

class EnvMsg : public RequestMsg<msg::EnvironmentRequest> {
  public:
    EnvMsg(const Environment& env, int ext, int pri);
    EnvMsg(const msg::EnvironmentRequest& stored, int ext, int pri);
};

class AppMsg : public RequestMsg<msg::AppRequest> {
  public:
    AppMsg(App& app, int ext, int pri);
    AppMsg(const msg::AppRequest& stored, int ext, int pri);
};

class EventMsg : public RequestMsg<msg::EventRequest> {
  public:
    EventMsg(const Event& event, int ext, int pri);
    EventMsg(const msg::EventRequest& stored, int ext, int pri);
};

class VideoPlayMsg : public RequestMsg<msg::PlayRequest> {
  public:
    VideoPlayMsg(VideoPlay& play, int ext, int pri);
    VideoPlayMsg(const msg::PlayRequest& stored, int ext, int pri);
};

class MusicPlayMsg : public RequestMsg<msg::MusicPlayRequest> {
  public:
    MusicPlayMsg(MusicPlay& play, int ext, int pri);
    MusicPlayMsg(const msg::MusicPlayRequest& stored, int ext, int pri);
};

class WidgetMsg : public RequestMsg<msg::WidgetRequest> {
  public:
    WidgetMsg(const Widget& widget, int ext, int pri);
    WidgetMsg(const msg::WidgetRequest& stored, int ext, int pri);
};

// A holder of the kind rebuilt from stored bytes, or null when they hold no complete, valid message.
MsgBase* holderFromStored(int typeIndex, const std::string& bytes, int ext, int pri);

}  // namespace orlis
