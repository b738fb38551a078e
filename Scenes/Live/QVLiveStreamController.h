#pragma once
// The stream source of a live channel or programme: asks "/tovik/livestream" for the channel's streams on
// every request (the fetched streams first, then the item's own) and answers with the engine's local play
// address of the next stream in that list: each request takes the stream after the previous request's, so
// asking again falls back to the next stream. Each request is answered exactly once, by the reply to its
// own command, however many requests or other resolvers wait at the same time. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "Scenes/Live/QVLivePage.h"

class Notification;

class QVLiveStreamController : public QVLiveStreamSource,
                               public std::enable_shared_from_this<QVLiveStreamController> {
  public:
    // `streams` starts as the item's own for a channel (channelId not -1), none for a programme.
    static std::shared_ptr<QVLiveStreamController> create(std::shared_ptr<QVLiveItem> item);
    ~QVLiveStreamController() override;

    std::shared_ptr<QVLiveItem> liveItem;
    std::optional<std::vector<std::shared_ptr<QVLiveStream>>> streams;
    // Index of the next stream to try; it only grows over the resolver's life.
    std::size_t streamIndex = 0;

    void fetchLiveStream(QVLiveStreamCompletion completion) override;
    // Requests still waiting for their reply.
    std::size_t pendingRequests() const { return pending_.size(); }

  private:
    QVLiveStreamController() = default;
    void fetchStreamComplete(const Notification& notification);
    void tryNextStream(const QVLiveStreamCompletion& completion);

    std::map<std::uint64_t, QVLiveStreamCompletion> pending_;
    bool listening_ = false;
};
