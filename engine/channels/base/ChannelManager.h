#pragma once
// The channel face the local server uses, with its event listener, and the channel manager that
// opens, reuses, bounds, finds, pauses and closes channels by play address. Channels come from a
// maker; the manager hands it only addresses whose scheme the channels speak, and opens what it made
// once the server time is known, so that the channel signs its addresses with the server's clock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
}

namespace logic::base {

class BasicAuthorization;
class Channel;
class Media;

class EventListener {
  public:
    // Play list ready (segment id below 0), segment complete (piece index -1) or piece complete.
    virtual void onChannelEvent(const std::shared_ptr<Channel>& channel, int64_t segmentId,
                                int32_t pieceIndex) = 0;
    // The segment cannot be delivered now: its nodes answered it badly until they gave it up
    // (`answered`), or one did not answer in time. Players waiting for it are better told than held.
    virtual void onChannelSegmentFailed(const std::shared_ptr<Channel>&, int64_t, bool) {}

  protected:
    ~EventListener() = default;
};

class Channel {
  public:
    enum Kind { Vod = 0, Live = 1, Download = 2, RealTime = 3 };

    struct SegmentTime {
        int64_t id = -1;
        int64_t startTime = 0;
        int64_t duration = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct Piece {
        int64_t size = 0;
        bool complete = false;
    };

    explicit Channel(const std::string& url);
    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Starts the channel's work; false when it cannot (the manager then closes and drops it).
    virtual bool open() { return true; }
    virtual void activate(bool reopen);
    // The parameters of an open request, given again when a later request reuses the channel.
    virtual void applyOpenParams(const json::Value&, const json::Value&,
                                 const std::map<std::string, std::string>&) {}
    virtual void markPlayerRequest(int64_t time);
    // The complete segment (piece index -1) or the pieces up to the returned index; false when the
    // segment is unknown.
    virtual bool readSegmentData(int64_t segmentId, int64_t urgentId, int32_t& pieceIndex,
                                 bool& discontinuity, int64_t& totalSize, std::string& data) = 0;
    virtual bool findSegmentByTime(int64_t milliseconds, SegmentTime& segment) const = 0;
    virtual int64_t seek(int64_t milliseconds);
    // The pieces of a segment in order; false when the segment is unknown.
    virtual bool segmentPieces(int64_t segmentId, std::vector<Piece>& pieces) const = 0;
    // The smallest segment id still held, -1 without segments.
    virtual int64_t firstSegmentId() const = 0;
    virtual void settleContentType() {}
    virtual void startFarDownload(int64_t segmentId);
    virtual void pause(bool buffer);
    virtual void resume(bool buffer);
    virtual void close() {}
    // The peer protocols, switched off while the channel is silent or on a mobile network.
    virtual bool isP2pEnabled() const { return false; }
    virtual bool isP2pOpened() const { return false; }
    virtual bool openP2p() { return false; }
    virtual bool closeP2p() { return false; }
    // What the channel moved so far, for the manager's resources state.
    struct Totals {
        int64_t receiveBytes = 0;
        int64_t receivePieces = 0;
        int64_t sendPieces = 0;
        int64_t urgentReceiveSpeed = 0;
    };
    virtual Totals totals() const { return {}; }
    // Adds or removes an output of a real-time stream; other channels have no outputs.
    virtual void attachOutput(Media*, bool) {}
    std::string typeName() const;
    virtual void stateReport(const json::Value& params, json::Value& out) const;
    virtual void olderState(json::Value& out) const;
    virtual void report(const json::Value& params, json::Value& out) const;
    virtual void errorState(const json::Value& params, json::Value& out) const;

    // How the open goes while it has no answer: the tries that failed so far (0 while none did) and the
    // error code and text the channel answers with should it give up.
    struct OpenFailure {
        int32_t tries = 0;
        int32_t code = 0;
        std::string details;
    };
    virtual OpenFailure openFailure() const { return {}; }
    // Whether the segment, not yet complete, is given up by every node that could deliver it: a player
    // asking for it is told so rather than held.
    virtual bool segmentUndeliverable(int64_t) const { return false; }

    std::string url;
    std::string id;
    int kind = Vod;
    bool answered = false;
    int answerCode = 0;
    std::string answerReason;
    std::string answerContentType;
    std::string answerBody;
    std::string playListName;
    bool overloadProtect = false;
    int overloadState = 0;
    std::string overloadAnswer;
    bool paused = false;
    bool opened = false;
    // When the channel was closed (µs on its clock); 0 while it never was.
    int64_t closeTime = 0;
    // The player's task id of the open request, for the log.
    std::string playerTask;
    // Channels of one group replace each other unless opened in multi mode.
    int32_t groupType = 0;
    bool fromSegmentRequest = false;
    // Microseconds; from the player's "tagtime" or "uuid".
    int64_t urlTagTime = 0;
    // The manager's count of channels made when this one was made.
    int32_t sequence = 0;
    int64_t activeTime = 0;
    // µs of inactivity after which the manager closes the channel, and after which it silences P2P.
    int64_t maxSleepTime = 7200000000LL;
    int64_t p2pSilentTime = 120000000;
    int64_t lastPlayerRequest = 0;
    int64_t largestRequestGap = 0;
};

// The signing keys of live and real-time stream addresses, by the platform id ("splatid") the address
// carries, and the key for a platform without one of its own. The manager fills its table from the
// settings when it opens and empties it when it closes.
class StreamKeyTable {
  public:
    // Settings shared with the stream services' signature check.
    static inline std::map<std::string, std::string> settingKeys;
    static inline std::string settingDefaultKey = "palvue-live-stream-key";

    void fill();
    void clear();
    // The key stored for the platform id; empty when the table has none for it.
    std::string lookup(const std::string& platform) const;
    // The platform's key, else the default key.
    std::string keyFor(const std::string& platform) const;
    const std::string& defaultKey() const { return defaultKey_; }

  private:
    std::map<std::string, std::string> keys_;
    std::string defaultKey_;
};

// Makes the channel for a play address, with its open parameters applied but not yet opened, or
// nothing when it cannot.
using ChannelMaker = std::function<std::shared_ptr<Channel>(const std::string& url, const json::Value& params,
                                                            const std::map<std::string, std::string>& headers,
                                                            EventListener* listener)>;

class Manager {
  public:
    // Time requests and their time-outs run on `clock`.
    Manager(boost::asio::io_context& ioService, core::tarnel::Enviroment& enviroment,
            protocol::base::Clock& clock);
    Manager(boost::asio::io_context& ioService, core::tarnel::Enviroment& enviroment);
    virtual ~Manager();

    // Why a play address would get no channel whatever the room: empty when it would get one.
    std::string refusalOf(const std::string& url) const;
    // The maker and the play-address schemes its channels speak; other addresses are refused.
    void setChannelMaker(ChannelMaker maker, std::set<std::string> schemes = {"http", "https"}) {
        maker_ = std::move(maker);
        schemes_ = std::move(schemes);
    }
    // The tag time (µs) of open parameters: "tagtime" in seconds, else the digits inside "uuid".
    static int64_t tagTimeOf(const json::Value& params);
    // Fills the stream keys and starts learning the server time.
    bool initialize();
    void exit();
    void checkChannels();
    void onNetworkChanged();
    // Asks the time sources again unless the last request succeeded or there is no network.
    void requestTimeSync();
    // Opens the channels registered while the server time was unknown.
    void openSyncedChannels();

    std::shared_ptr<Channel> openChannel(const std::string& url, const json::Value& params,
                                         const std::map<std::string, std::string>& headers,
                                         EventListener* listener, bool segmentRequest);
    std::shared_ptr<Channel> getChannel(const std::string& id) const;
    std::shared_ptr<Channel> getChannelByUrl(const std::string& url) const;
    bool closeChannel(const std::string& url);
    // Closes the least active channel of the group, or of any group when the group has none, once
    // the manager is full.
    bool closeOverflowChannel(int32_t group);
    bool pauseChannel(const json::Value& params, const std::string& url);
    bool resumeChannel(const json::Value& params, const std::string& url);
    bool reportTraffic(const json::Value& params, const std::string& url, json::Value& reply);
    bool requestErrorState(const json::Value& params, const std::string& url, json::Value& reply);
    void olderState(json::Value& state) const;
    void currentState(const json::Value& params, json::Value& report) const;

    size_t channelCount() const { return channels_.size(); }
    // The server time and the URL protection the channels sign their addresses with.
    BasicAuthorization& authorization() const { return *authorization_; }
    // The state's "manager" member.
    void writeManagerState(json::Value& manager) const;
    // The resources state's "global" and "history_tasks" members.
    void writeResources(json::Value& reply) const;
    void addPlayedHistoryKey(const std::string& key) { playedHistoryKeys_.insert(key); }
    size_t playedHistoryCount() const { return playedHistoryKeys_.size(); }
    // Looked up by the live and real-time stream channels to sign their addresses.
    const StreamKeyTable& streamKeys() const { return streamKeys_; }

    int capacity = 3;
    bool multiMode = false;
    // Reported in the state only.
    uint64_t downloadCapacity = 1000;
    uint64_t downloadParallelCount = 1;

  private:
    void dropChannel(std::map<std::string, std::shared_ptr<Channel>>::iterator entry);

    core::tarnel::Enviroment& enviroment_;
    ChannelMaker maker_;
    std::set<std::string> schemes_{"http", "https"};
    std::map<std::string, std::shared_ptr<Channel>> channels_;
    int32_t counter_ = 0;
    StreamKeyTable streamKeys_;
    std::shared_ptr<BasicAuthorization> authorization_;
    std::set<std::string> playedHistoryKeys_;
};

}  // namespace logic::base
