#pragma once
// The dark grid row of the full-screen episode picker and its button, which marks the playing episode with
// the "正在播放三角" corner and a red title.

#include "Scenes/VideoDetail/QVEpisodeBaseCell.h"

enum class QVFullsizePlayEpisoButtonState : long { Normal = 0, Choosen = 1 };

class QVFullsizePlayEpisoButton : public QVEpisodeBaseButton {
  public:
    explicit QVFullsizePlayEpisoButton(CGRect frame = CGRectZero);
    std::string className() const override { return "QVFullsizePlayEpisoButton"; }

    // Tag from "episo", title from "name"; an item lacking either leaves that part as it was.
    void setInfo(const nlohmann::json& item) override;
    // 0 normal, 1 chosen; other values change nothing.
    void setState(long state) override;
};

class QVFullsizePlayEpisodeCell : public QVEpisodeBaseCell {
  public:
    using QVEpisodeBaseCell::QVEpisodeBaseCell;
    std::string className() const override { return "QVFullsizePlayEpisodeCell"; }

    std::vector<QVEpisodeBaseButtonPtr> generateButtons() override;
};
