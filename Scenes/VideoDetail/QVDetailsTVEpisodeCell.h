#pragma once
// The light grid row of the half-screen episode lists and its button. A hidden sizing button makes the row
// 50 points high under automatic row heights.

#include "Scenes/VideoDetail/QVEpisodeBaseCell.h"

enum class QVHalfsizePlayEpisoButtonState : long { Normal = 0, Choosen = 1 };

class QVHalfsizePlayEpisoButton : public QVEpisodeBaseButton {
  public:
    explicit QVHalfsizePlayEpisoButton(CGRect frame = CGRectZero);
    std::string className() const override { return "QVHalfsizePlayEpisoButton"; }

    // Tag from "episo"; title from "name" when it is text, otherwise no title.
    void setInfo(const nlohmann::json& item) override;
    // 0 normal, 1 chosen; other values change nothing.
    void setState(long state) override;
};

class QVDetailsTVEpisodeCell : public QVEpisodeBaseCell {
  public:
    using QVEpisodeBaseCell::QVEpisodeBaseCell;
    std::string className() const override { return "QVDetailsTVEpisodeCell"; }

    std::vector<QVEpisodeBaseButtonPtr> generateButtons() override;
    // Adds the hidden sizing button.
    void setupUI();

    UIButtonPtr sizingButton;

    void commonInit() override;
};
