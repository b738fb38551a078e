/*
 * Builds the row in code and then styles it in awakeFromNib, which reaches the label through a
 * weak outlet.
 */
#include "App/View/QVClickHereRefreshCell.h"

namespace {

// Drops blanks at both ends and keeps those inside; text made of blanks alone gives an empty
// string.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::shared_ptr<QVClickHereRefreshCell> QVClickHereRefreshCell::loadFromNib(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVClickHereRefreshCell>(UITableViewCellStyle::Default, reuseIdentifier);
    auto content = cell->contentView();
    auto label = std::make_shared<UILabel>(content->bounds());
    label->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    label->textAlignment = NSTextAlignment::Center;
    label->setFont(UIFont::systemFontOfSize(14));
    content->addSubview(label);
    cell->clickRefreshLabel = label;
    // Has to follow the outlet assignment, since awakeFromNib returns before styling when it finds
    // no label.
    cell->awakeFromNib();
    return cell;
}

void QVClickHereRefreshCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    auto label = clickRefreshLabel.lock();
    if (!label) {
        return;
    }
    label->setTextColor(UIColor::colorWithHexString("444444"));
    std::string text = trimmed("刚刚看到这里 点击刷新");
    NSAttributedString attributed(text, {.font = label->font(), .foregroundColor = label->textColor()});
    // Counted in characters, not UTF-8 bytes: six characters and a space fill 0 to 6, so 点击刷新
    // starts at 7 and is 4 long. Rewording the text means recounting this range.
    attributed.addAttributes(
        {.font = UIFont::systemFontOfSize(14), .foregroundColor = UIColor::colorWithHexString("DF3031")},
        NSMakeRange(7, 4));
    label->setAttributedText(attributed);
    label->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    contentView()->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
}
