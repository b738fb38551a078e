#include "Scenes/Player/Legacy/QVPlayerController.h"

// The layer types are complete here, so the controller's slots are released where it goes.
#include "Scenes/Player/Legacy/QVPlayerLayer.h"

std::shared_ptr<QVPlayerController> QVPlayerController::initWithContentURL(const std::string& url) {
    return std::shared_ptr<QVPlayerController>(new QVPlayerController(url));
}
