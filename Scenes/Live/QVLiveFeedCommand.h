#pragma once
// The live hall: GET "/tovik/livehall" on the "play" host, mapped into QVLiveFeedResponse. Reports through
// "fetchLiveFeedComplete": the command on success, a copy on failure (with the transfer error, if any).

#include "Scenes/Live/QVLiveCommand.h"

class QVLiveFeedCommand : public QVLiveCommand {
  public:
    static constexpr const char* kCompletionNotification = "fetchLiveFeedComplete";
    static constexpr const char* kPath = "/tovik/livehall";

    QVLiveFeedCommand();

    URLRequest makeRequest();
    void main() override;
    std::shared_ptr<BaseCommand> newInstance() const override;
};
