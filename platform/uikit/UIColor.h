#pragma once
// Colours as RGBA components in 0...1, made from components, grey levels or "#RRGGBB"-style hex text.

#include <memory>
#include <string>

class UIColor {
  public:
    UIColor(double red = 0, double green = 0, double blue = 0, double alpha = 1)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    static std::shared_ptr<UIColor> colorWithRed(double red, double green, double blue, double alpha);
    static std::shared_ptr<UIColor> colorWithWhite(double white, double alpha);
    // "#RGB", "#RRGGBB" or "#RRGGBBAA", with or without "#" (also "0x"); bad text gives clear colour.
    static std::shared_ptr<UIColor> colorWithHexString(const std::string& hex, double alpha = 1);
    static std::shared_ptr<UIColor> clearColor();
    static std::shared_ptr<UIColor> whiteColor();
    static std::shared_ptr<UIColor> blackColor();

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    std::shared_ptr<UIColor> colorWithAlphaComponent(double alpha) const;
    // "#RRGGBB" or "#RRGGBBAA" when not opaque; used by view dumps.
    std::string hexString() const;
    bool operator==(const UIColor& other) const;

  private:
    double red_, green_, blue_, alpha_;
};

using UIColorPtr = std::shared_ptr<UIColor>;
