#pragma once
// What a screen opens the play page or the preview card with: the album or video, where it was found and
// how to play it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"

class QVDownloadItem;

struct QVDetailsParameterData {
    std::int64_t cid = 0;
    std::string gvid;
    std::string gaid;
    std::string ranklist_id;
    std::string topic_id;
    std::string title;
    QVFeedItemContentType type = QVFeedItemContentType::Album;
    // Play finished downloads only.
    bool isLocal = false;
    // The album's finished downloads in episode order.
    std::vector<std::shared_ptr<QVDownloadItem>> downloadLocal;
    std::string order;
    std::string source;
    std::string bucket;
    std::string seid;
    std::string episoLatest;
    std::string refPageId;
    // Play exactly `gvid`, ignoring the play history.
    bool isForcePlayCur = false;
};
