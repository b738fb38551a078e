#pragma once
// One episode of an album as the detail screens work with it. Episode objects are shared by every list that
// holds them; an empty `gvid` marks a page not yet loaded and the text "error" one its reply lacked.

#include <memory>
#include <string>

struct QVDetailsItemsVideosModel {
    std::string title;
    // The episode's number or label as the reply gives it.
    std::string order = "-1";
    std::string gvid;
    std::string image;

    // The placeholder for an episode that its page's reply did not bring.
    static std::shared_ptr<QVDetailsItemsVideosModel> errorPlaceholder();
};

using QVDetailsItemsVideosModelPtr = std::shared_ptr<QVDetailsItemsVideosModel>;
