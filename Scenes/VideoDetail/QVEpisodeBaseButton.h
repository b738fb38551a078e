#pragma once
// One episode button of an episode grid. The hosting list fills it from an episode item
// ({"episo": number, "name": title}) and gives it a state; subclasses show both.

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/uikit/UIButton.h"

class QVEpisodeBaseButton : public UIButton {
  public:
    explicit QVEpisodeBaseButton(CGRect frame = CGRectZero);
    std::string className() const override { return "QVEpisodeBaseButton"; }

    // The last value the base setState stored; subclasses show states without touching it.
    long _state = 0;

    // Shows an episode item; the base shows nothing.
    virtual void setInfo(const nlohmann::json& item);
    // Shows a state given as its raw value; the base only stores it.
    virtual void setState(long state);
};

using QVEpisodeBaseButtonPtr = std::shared_ptr<QVEpisodeBaseButton>;
