/*
 * Lays out an issue row and switches it between its playing and normal look. A change of the
 * playing flag goes through setIsPlaying to the subclass's updateContent, for which showIssue
 * supplies the shared drawing from videoModel. The issue therefore has to be set before the flag,
 * as the lists' issueCell does. Posters load asynchronously and are checked against the row's
 * current issue on arrival, because rows are reused while loads are still running.
 */
#include "Scenes/VideoDetail/QVZongyiIssueCell.h"

#include <functional>

#include "App/View/ImageLoader.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSTextAttachment.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// The text starts with a plain space so that the mark is not its first character. No colour or
// font is attached, so the caller sets the colour on the label.
NSAttributedString issueTitleWithMark(const std::string& icon, const std::string& title) {
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = imageWithName(icon);
    NSAttributedString text(" ");
    text.append(NSAttributedString::attributedStringWithAttachment(attachment));
    text.append(NSAttributedString(" "));
    text.append(NSAttributedString(title));
    return text;
}

void loadIssuePoster(const UIImageViewPtr& poster, const std::string& address,
                     std::function<std::string()> currentAddress) {
    // Clears the picture of the issue the row showed before; without this it would stay until the
    // new one arrives, or for good when the address is empty.
    poster->setImage(nullptr);
    if (address.empty()) {
        return;
    }
    std::weak_ptr<UIImageView> weakPoster = poster;
    ImageLoader::sharedLoader()->imageForUrl(
        address, [weakPoster, currentAddress](UIImagePtr image, const std::string& url) {
            auto strongPoster = weakPoster.lock();
            // If the row asked for A and was then reused for B, currentAddress() gives B when A
            // arrives, and A's picture is dropped.
            if (strongPoster && currentAddress() == url) {
                strongPoster->setImage(image);
            }
        });
}

}  // namespace

QVZongyiIssueCell::QVZongyiIssueCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      posterImageView(std::make_shared<UIImageView>()),
      titleLabel(std::make_shared<UILabel>()),
      seperatorView(std::make_shared<UIView>()) {}

// Refreshes even when the flag keeps its value, since a reused row may have a new issue with the
// same playing state.
void QVZongyiIssueCell::setIsPlaying(bool playing) {
    isPlaying_ = playing;
    updateContent();
}

// Call it once per cell, since each call adds another set of constraints. The vertical ones add up
// to a content height of 10 + 63 + 11 = 84 points, and the title starts at 10 + 112 + 15 = 137
// from the left.
void QVZongyiIssueCell::layoutParts(const UIColorPtr& titleColour, double titleInset, double titleHeight,
                                    const UIColorPtr& lineColour) {
    auto content = contentView();
    const auto& poster = posterImageView;
    const auto& title = titleLabel;
    const auto& separator = seperatorView;
    poster->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    poster->contentMode = UIViewContentMode::ScaleAspectFill;
    content->addSubview(poster);
    mas_makeConstraints(poster, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.top().equalTo(mas_top(content)).offset(10);
        make.bottom().equalTo(mas_bottom(content)).offset(-11);
        make.width().equalTo(112.0);
        make.height().equalTo(63.0);
    });

    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(titleColour);
    title->setNumberOfLines(2);
    content->addSubview(title);
    mas_makeConstraints(title, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(poster)).offset(15);
        make.top().equalTo(mas_top(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-titleInset);
        make.height().equalTo(titleHeight);
    });

    separator->setBackgroundColor(lineColour);
    content->addSubview(separator);
    mas_makeConstraints(separator, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
}

void QVZongyiIssueCell::showIssue(const char* icon, const UIColorPtr& playingColour,
                                  const UIColorPtr& normalColour, bool clearWithoutIssue) {
    std::string title = videoModel ? videoModel->title : std::string();
    if (isPlaying_) {
        titleLabel->setTextColor(playingColour);
        titleLabel->setAttributedText(issueTitleWithMark(icon, title));
    } else {
        titleLabel->setTextColor(normalColour);
        // With no issue, a reused row that read "A" still reads "A" here unless clearWithoutIssue
        // is set.
        if (videoModel || clearWithoutIssue) {
            titleLabel->setText(title);
        }
    }
    // The loader's callback may outlive the row, so the address is looked up through a weak
    // reference each time it is asked for.
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    loadIssuePoster(posterImageView, videoModel ? videoModel->image : std::string(), [weakSelf] {
        auto cell = std::static_pointer_cast<QVZongyiIssueCell>(weakSelf.lock());
        return cell && cell->videoModel ? cell->videoModel->image : std::string();
    });
}
