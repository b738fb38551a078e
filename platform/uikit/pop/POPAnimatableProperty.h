#pragma once
// A view property animations can drive, by name: how to read it and how to write it.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/pop/POPValue.h"

class UIView;

inline const std::string kPOPViewAlpha = "view.alpha";
inline const std::string kPOPViewBounds = "view.bounds";
inline const std::string kPOPViewCenter = "view.center";
inline const std::string kPOPViewFrame = "view.frame";
inline const std::string kPOPViewSize = "view.size";

class POPAnimatableProperty {
  public:
    // Null for a name that is not known.
    static std::shared_ptr<POPAnimatableProperty> propertyWithName(const std::string& name);

    const std::string& name() const { return name_; }
    POPValue read(const UIView& view) const { return read_(view); }
    void write(UIView& view, const POPValue& value) const { write_(view, value); }
    // Distance below which a spring counts as settled.
    double threshold() const { return threshold_; }

  private:
    POPAnimatableProperty(std::string name, std::function<POPValue(const UIView&)> read,
                          std::function<void(UIView&, const POPValue&)> write, double threshold)
        : name_(std::move(name)), read_(std::move(read)), write_(std::move(write)), threshold_(threshold) {}

    std::string name_;
    std::function<POPValue(const UIView&)> read_;
    std::function<void(UIView&, const POPValue&)> write_;
    double threshold_;
};
