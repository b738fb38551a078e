/*
 * Plays the file at urlString through a fresh AVPlayer, after turning an AMR file into a temporary
 * WAV. A playing finishes through ended, when the item ends or fails, or through stop. Both call
 * forget, which drops the observers and the WAV, before they run their handler. The object must be
 * owned by a shared_ptr, since the observers reach it through weak_from_this.
 */
#include "Scenes/Comment/QVAudioPlayer.h"

#include <atomic>

#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Sandbox.h"

namespace {

std::atomic<unsigned> gDecodedVoiceFiles{0};

std::string pathOfPlayerURL(const std::string& url) {
    static const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0) {
        return {};
    }
    auto path = url.substr(scheme.size());
    return removingPercentEncoding(path).value_or(path);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

QVAudioPlayer::QVAudioPlayer() = default;

QVAudioPlayer::~QVAudioPlayer() {
    for (auto token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    if (player) {
        player->pause();
    }
    if (!decodedPath_.empty()) {
        FileManager::defaultManager().removeItemAtPath(decodedPath_);
    }
}

void QVAudioPlayer::play() {
    AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryPlayback);
    // Clears what an earlier play left, or the end of the old item would be taken for the end of
    // this one.
    forget();
    auto url = urlString;
    auto path = pathOfPlayerURL(urlString);
    if (endsWith(path, ".amr")) {
        // Each play decodes into a file of its own, so that playing never overwrites a recording.
        auto wav =
            Sandbox::temporaryDirectory() + "/voice-play-" + std::to_string(++gDecodedVoiceFiles) + ".wav";
        // If the decoding fails, url still names the AMR file and the player is given that.
        if (AmrWavConverter::amrToWav(path, wav) == 1) {
            decodedPath_ = wav;
            url = "file://" + wav;
        }
    }
    playingPath_ = url;
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
    player = AVPlayer::playerWithPlayerItem(item);
    std::weak_ptr<QVAudioPlayer> weakSelf = weak_from_this();
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name :
         {AVPlayerItemDidPlayToEndTimeNotification, AVPlayerItemFailedToPlayToEndTimeNotification}) {
        // A strong capture would let the notification center keep this object alive.
        observers_.push_back(center.addObserverForName(name, item, [weakSelf](const Notification&) {
            if (auto self = weakSelf.lock()) {
                self->ended();
            }
        }));
    }
    player->play();
}

void QVAudioPlayer::stop() {
    if (player) {
        player->pause();
    }
    forget();
    // The handler may hand the player new handlers.
    if (auto handler = stopHandler) {
        handler();
    }
}

void QVAudioPlayer::ended() {
    // Cleaning up comes before the handler because the handler may call play again, and a later
    // forget would remove the new observers and WAV.
    forget();
    if (auto handler = completeHandler) {
        handler();
    }
}

void QVAudioPlayer::forget() {
    for (auto token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    observers_.clear();
    if (!decodedPath_.empty()) {
        FileManager::defaultManager().removeItemAtPath(decodedPath_);
        decodedPath_.clear();
    }
}
