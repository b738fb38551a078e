#include "Scenes/VideoDetail/QVZongyiSections.h"

#include "App/View/ImageLoader.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/NSTextAttachment.h"

namespace zongyi_sections {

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
    std::weak_ptr<UIImageView> weakPoster = poster;
    ImageLoader::sharedLoader()->imageForUrl(
        address, [weakPoster, currentAddress](UIImagePtr image, const std::string& url) {
            auto strongPoster = weakPoster.lock();
            if (strongPoster && currentAddress() == url) {
                strongPoster->setImage(image);
            }
        });
}

}  // namespace zongyi_sections
