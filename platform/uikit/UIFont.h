#pragma once
// Fonts by size and weight, with the fixed metric model every headless text measurement uses:
//   line height            = 1.2 x size
//   space (U+0020)         = 0.25 x size
//   other ASCII            = 0.5 x size (bold: 0.55 x size)
//   CJK, full-width, kana, Hangul, emoji and other characters from U+2E80 on = 1.0 x size
//   any other character    = 0.5 x size (bold: 0.55 x size)
// The numbers are chosen near the phone's system font, so layouts keep their proportions.

#include <memory>
#include <string>

class UIFont {
  public:
    UIFont(std::string name, double size, bool bold) : name_(std::move(name)), size_(size), bold_(bold) {}

    static std::shared_ptr<UIFont> systemFontOfSize(double size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(double size);
    static std::shared_ptr<UIFont> fontWithName(const std::string& name, double size);

    const std::string& fontName() const { return name_; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    double lineHeight() const { return size_ * 1.2; }
    double ascender() const { return size_ * 0.95; }
    double descender() const { return -size_ * 0.25; }
    // The advance of one Unicode code point in this font.
    double advance(char32_t codePoint) const;
    std::shared_ptr<UIFont> fontWithSize(double size) const;
    bool operator==(const UIFont& other) const {
        return name_ == other.name_ && size_ == other.size_ && bold_ == other.bold_;
    }

  private:
    std::string name_;
    double size_;
    bool bold_;
};

using UIFontPtr = std::shared_ptr<UIFont>;
