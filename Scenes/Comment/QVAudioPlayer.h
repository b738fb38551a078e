#pragma once
// Plays one voice file, WAV or AMR-NB (an AMR file is first decoded into a WAV of its own, removed when the
// playing ends). It hears the end or failure of its own item only, and then calls completeHandler; stop
// pauses it and calls stopHandler instead.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

class AVPlayer;
class AVPlayerItem;

class QVAudioPlayer : public std::enable_shared_from_this<QVAudioPlayer> {
  public:
    QVAudioPlayer();
    ~QVAudioPlayer();

    std::string urlString;
    std::function<void()> completeHandler;
    std::function<void()> stopHandler;
    std::shared_ptr<AVPlayer> player;

    void play();
    void stop();
    // The file the player really plays (the decoded WAV of an AMR file); empty before play.
    const std::string& playingPath() const { return playingPath_; }

  private:
    void ended();
    void forget();

    std::vector<NotificationCenter::Token> observers_;
    std::string playingPath_;
    std::string decodedPath_;
};
