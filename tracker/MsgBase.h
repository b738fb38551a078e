#pragma once
// Base of the six message holders: one report as a request message, its extension value and priority,
// one delivery attempt (sendToServer) and one write into the unsent store (saveToLocal).

#include <string>

namespace orlis {

enum SendResult {
    kSent = 0,
    kNoConnection = 1,
    kNotSent = 2,
    kNotAcknowledged = 3,
    // The frame with this attempt's "send_time" would not fit: nothing was sent and the message is as it
    // was; it is kept in the store, set aside so that no later pass tries it again, and the stored messages
    // after it go on.
    kTooLarge = 4,
    // A required field is missing: it can never be serialized, so it is neither stored nor retried.
    kIncomplete = 5,
};

class MsgBase {
  public:
    MsgBase(int ext, int pri) : ext(ext), pri(pri) {}
    virtual ~MsgBase() = default;

    virtual int sendToServer() = 0;
    virtual bool saveToLocal() = 0;
    // Run on the reporting thread as the processor takes the holder: what an attempt would allocate on
    // the sending thread is allocated here instead, on the thread that also deletes delivered holders.
    virtual void prepareToSend() {}
    // The kind's index in the store walk (0 environment ... 5 widget) and its class name.
    virtual int typeIndex() const = 0;
    virtual const std::string& className() const = 0;

    int ext;
    int pri;
};

}  // namespace orlis
