#pragma once
// The movie player's more menu: a pointer triangle under the more button and a short table of option rows
// (cache, favourite, share). The movie player places it but never opens it.

#include <map>
#include <string>
#include <vector>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UIImageView;
class UITableView;

class QVMoviePlayerMoreLayer : public QVMoviePlayerLayer,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
  public:
    using MenuItem = std::map<std::string, std::string>;

    CGRect layerFrame() const { return CGRectMake(0, 0, 139, 148); }
    std::shared_ptr<UIImageView> cursorImage;
    std::shared_ptr<UITableView> tableView;
    // Rows with "title" and "image" (an image name); a change shows once the table reloads.
    std::vector<MenuItem> menuItems;

    QVMoviePlayerMoreLayer();
    void setup() override;

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
};
