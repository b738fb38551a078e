/*
 * Supplies the building blocks of a variety list row as free functions: its layout, its title with
 * an inline mark and its poster loading. They keep no state; the caller passes in the views and,
 * for the poster, a function telling which address the row wants now. That function is asked again
 * when a picture arrives, so it must read the row's current issue rather than a saved copy.
 */
#include "Scenes/VideoDetail/QVZongyiSections.h"

#include "App/View/ImageLoader.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/NSTextAttachment.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace zongyi_sections {

// Adds the views and their constraints on each call, so it is meant for a new cell, not a reused
// one. The fixed poster height makes the content 10 + 63 + 11 = 84 points high.
void layoutIssueRow(UITableViewCell& cell, const UIImageViewPtr& poster, const UILabelPtr& title,
                    const UIViewPtr& separator, const UIColorPtr& titleColour, double titleInset,
                    double titleHeight, const UIColorPtr& lineColour) {
    auto content = cell.contentView();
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

// The icon travels inside the text as an attachment, so it wraps with the title and needs no view
// of its own.
NSAttributedString markedTitle(const std::string& icon, const std::string& title) {
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = imageWithName(icon);
    NSAttributedString text(" ");
    text.append(NSAttributedString::attributedStringWithAttachment(attachment));
    text.append(NSAttributedString(" "));
    text.append(NSAttributedString(title));
    return text;
}

void loadPoster(const UIImageViewPtr& poster, const std::string& address,
                std::function<std::string()> currentAddress) {
    poster->setImage(nullptr);
    if (address.empty()) {
        return;
    }
    // A pending load does not keep the poster view alive; once the view is gone, the arriving
    // picture is ignored.
    std::weak_ptr<UIImageView> weakPoster = poster;
    ImageLoader::sharedLoader()->imageForUrl(
        address, [weakPoster, currentAddress](UIImagePtr image, const std::string& url) {
            auto strongPoster = weakPoster.lock();
            // A picture whose address is no longer the wanted one is dropped, so a slow load
            // cannot replace the poster of a newer issue.
            if (strongPoster && currentAddress() == url) {
                strongPoster->setImage(image);
            }
        });
}

}  // namespace zongyi_sections
