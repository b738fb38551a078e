/*
 * Creates fonts and measures single characters by fixed proportions of the size, without font
 * files.
 */
#include "platform/uikit/UIFont.h"

std::shared_ptr<UIFont> UIFont::systemFontOfSize(double size) {
    return std::make_shared<UIFont>(".SFUIText", size, false);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(double size) {
    return std::make_shared<UIFont>(".SFUIText-Bold", size, true);
}

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, double size) {
    // Weight comes from the name alone, and only these two spellings count: "BOLD" gives a regular
    // font.
    bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos;
    return std::make_shared<UIFont>(name, size, bold);
}

double UIFont::advance(char32_t c) const {
    if (c == U' ') {
        return size_ * 0.25;
    }
    if (c == U'\n' || c == U'\r' || c == U'\t' || c == 0x200B) {
        return 0;
    }
    // At size 10 in regular weight, "A", a space and one CJK character advance 5 + 2.5 + 10 =
    // 17.5.
    if (c >= 0x2E80) {
        return size_;
    }
    return size_ * (bold_ ? 0.55 : 0.5);
}

std::shared_ptr<UIFont> UIFont::fontWithSize(double size) const {
    return std::make_shared<UIFont>(name_, size, bold_);
}
