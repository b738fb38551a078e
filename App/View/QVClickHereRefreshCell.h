#pragma once
// The home feed's row that marks how far the user has already seen the feed and invites a refresh.

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class QVClickHereRefreshCell : public UITableViewCell {
  public:
    explicit QVClickHereRefreshCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                    std::string reuseIdentifier = {})
        : UITableViewCell(style, std::move(reuseIdentifier)) {}
    std::string className() const override { return "QVClickHereRefreshCell"; }

    // The row as its interface file "QVClickHereRefreshCell" makes it: a centred label over the whole
    // content view, connected to clickRefreshLabel, then awakeFromNib.
    static std::shared_ptr<QVClickHereRefreshCell> loadFromNib(const std::string& reuseIdentifier = {});

    std::weak_ptr<UILabel> clickRefreshLabel;

    // Styles the row: "刚刚看到这里 点击刷新" with "点击刷新" in red, on a light grey background.
    void awakeFromNib() override;
};

using QVClickHereRefreshCellPtr = std::shared_ptr<QVClickHereRefreshCell>;
