#pragma once
// The foldable header of a section of the half-size episode view: the page title and an expand or
// collapse icon. A tap flips `isFolded` and reports through `actionHandler`; the owner decides what the
// new state means for its table.

#include <memory>
#include <string>

#include "Scenes/VideoDetail/QVFoldableSectionHeaderView.h"

class QVDetailsEpisoSectionHeaderView : public QVFoldableSectionHeader<QVDetailsEpisoSectionHeaderView> {
  public:
    static constexpr const char* kExpandIcon = "12-1 半屏播放页_剧集下载展开icon";
    static constexpr const char* kCollapseIcon = "12-1 半屏播放页_剧集下载收起icon";

    static std::shared_ptr<QVDetailsEpisoSectionHeaderView> create(const std::string& reuseIdentifier);
    explicit QVDetailsEpisoSectionHeaderView(std::string reuseIdentifier);
    std::string className() const override { return "QVDetailsEpisoSectionHeaderView"; }
};

using QVDetailsEpisoSectionHeaderViewPtr = std::shared_ptr<QVDetailsEpisoSectionHeaderView>;
