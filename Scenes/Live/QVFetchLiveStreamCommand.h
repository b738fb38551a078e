#pragma once
// The streams of one channel: GET "/tovik/livestream" on the "play" host, mapped into
// QVLiveStreamResponse. Reports through "fetchLiveStreamComplete": the command on success, a copy
// (keeping channelId and isAllStreams) on failure; the error is left as it was.

#include <cstdint>

#include "Scenes/Live/QVLiveCommand.h"

class QVFetchLiveStreamCommand : public QVLiveCommand {
  public:
    static constexpr const char* kCompletionNotification = "fetchLiveStreamComplete";
    static constexpr const char* kPath = "/tovik/livestream";

    QVFetchLiveStreamCommand();

    std::int64_t channelId = 0;
    bool isAllStreams = true;

    URLRequest makeRequest();
    void main() override;
    std::shared_ptr<BaseCommand> newInstance() const override;
};
