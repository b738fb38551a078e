#include "Scenes/VideoDetail/QVDetailsSynopsisCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/Unicode.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVDetailsSynopsisCell> QVDetailsSynopsisCell::create(UITableViewCellStyle style,
                                                                     const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVDetailsSynopsisCell>(style, reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVDetailsSynopsisCell::QVDetailsSynopsisCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier), contentLabel(std::make_shared<UILabel>()) {}

void QVDetailsSynopsisCell::setupUI() {
    auto content = contentView();
    content->setClipsToBounds(true);
    contentLabel->setTextColor(UIColor::colorWithHexString("#666666"));
    contentLabel->setFont(UIFont::systemFontOfSize(12));
    contentLabel->setNumberOfLines(0);
    content->addSubview(contentLabel);
    mas_makeConstraints(contentLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-10);
        make.top().equalTo(content);
        make.bottom().equalTo(mas_bottom(content)).offset(-8).priority(700);
    });
}

void QVDetailsSynopsisCell::setShowContent(const std::string& line) {
    showContent_ = line;
    auto font = UIFont::systemFontOfSize(12);
    NSAttributedString text(
        line, {.font = font, .foregroundColor = UIColor::colorWithHexString("#666666"), .lineSpacing = 3.0});
    // Ranges count UTF-16 units; the colon is one.
    size_t colon = unicode::findUTF16(line, "：");
    if (colon != std::string::npos) {
        size_t through = colon + 1;
        text.addAttributes(
            {.font = font, .foregroundColor = UIColor::colorWithHexString("#444444"), .lineSpacing = 3.0},
            NSMakeRange(0, through));
    }
    contentLabel->setAttributedText(text);
}
