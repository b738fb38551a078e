#pragma once
// What the variety lists share: issues in sections of ten, of which a rebuild opens the section
// `lastOpenPage` or, with -1, the one that receives the issue at `playingIndex` (none for playing index 0);
// the title of the playing issue; and loading an issue's picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImageView.h"

namespace zongyi_sections {

constexpr long kIssuesPerSection = 10;

// Section is a class with `folded` (starting true) and `items`.
template <class Section>
std::vector<std::shared_ptr<Section>> build(const std::vector<QVDetailsItemsVideosModelPtr>& issues,
                                            std::int64_t lastOpenPage, std::int64_t playingIndex) {
    std::vector<std::shared_ptr<Section>> sections;
    auto current = std::make_shared<Section>();
    for (size_t i = 0; i < issues.size(); ++i) {
        current->items.push_back(issues[i]);
        if (static_cast<long>(current->items.size()) == kIssuesPerSection || i + 1 == issues.size()) {
            if (lastOpenPage >= 0 && static_cast<std::int64_t>(sections.size()) == lastOpenPage) {
                current->folded = false;
            }
            sections.push_back(current);
            current = std::make_shared<Section>();
        }
        if (lastOpenPage == -1 && static_cast<std::int64_t>(i) + 1 == playingIndex) {
            current->folded = false;
        }
    }
    return sections;
}

// A space, the picture `icon` inline, a space and `title`: the title of the playing issue.
NSAttributedString markedTitle(const std::string& icon, const std::string& title);
// Shows the picture at `address` in `poster` once loaded, unless `currentAddress` names another by then.
void loadPoster(const UIImageViewPtr& poster, const std::string& address,
                std::function<std::string()> currentAddress);

}  // namespace zongyi_sections
