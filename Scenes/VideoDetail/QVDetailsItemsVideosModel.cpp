#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"

std::shared_ptr<QVDetailsItemsVideosModel> QVDetailsItemsVideosModel::errorPlaceholder() {
    auto episode = std::make_shared<QVDetailsItemsVideosModel>();
    episode->gvid = "error";
    return episode;
}
