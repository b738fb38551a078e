#pragma once
// The rows and section headers of the search result list: a result cell (poster with a category tag, the
// highlighted title, the play count) whose tap reports one statistics record and opens the player screen
// or, while the full-feature switch is off, the web page with a play-history record; the headers for
// results, for nothing found (or withheld) and for a corrected keyword.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Scenes/Search/QVSearchResultRequest.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVSearchResultCategoryView : public UIView {
  public:
    static std::shared_ptr<QVSearchResultCategoryView> create(const CGRect& frame = CGRectZero);
    explicit QVSearchResultCategoryView(const CGRect& frame);
    std::string className() const override { return "QVSearchResultCategoryView"; }

    UIImageViewPtr bgImageView;
    UILabelPtr categoryLabel;

    std::optional<std::string> category() const;
    void setCategory(const std::optional<std::string>& category);

  private:
    void build();
};

class QVSearchResultCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "resultCell1";
    static constexpr const char* kWebViewNotification = "showInWebView";

    static std::shared_ptr<QVSearchResultCell> create(const std::string& reuseIdentifier);
    explicit QVSearchResultCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchResultCell"; }

    UIButtonPtr bgButton;
    UIImageViewPtr posterImageView;
    std::shared_ptr<QVSearchResultCategoryView> categoryView;
    UILabelPtr titleLabel;
    UILabelPtr watchCountLabel;
    UIImageViewPtr watchImageView;
    UIViewPtr seperatorView;
    std::optional<NSAttributedString> storedAttString;
    // Two lines of 15-point title text.
    double titleHeight = 0;

    const std::shared_ptr<QVSearchResultItem>& dataItem() const { return dataItem_; }
    // Shows the item; none changes nothing.
    void setDataItem(const std::shared_ptr<QVSearchResultItem>& item);

    // The row's tap: one statistics record, then the player screen or the web page.
    void touchUpInsideAction();
    // The record of a recommendation row (page click) and of a search-result row (query).
    void pageClickUpload();
    void logQuery();
    void reReadTitleLabel();

  private:
    void build();
    std::shared_ptr<QVSearchResultItem> dataItem_;
};

class QVSearchResultHeaderNormalView : public UITableViewHeaderFooterView {
  public:
    static std::shared_ptr<QVSearchResultHeaderNormalView> create(const std::string& reuseIdentifier);
    explicit QVSearchResultHeaderNormalView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchResultHeaderNormalView"; }

    UILabelPtr promptLabel;
    UIViewPtr seperatorView;

  private:
    void build();
};

class QVSearchResultHeaderAdjustView : public UITableViewHeaderFooterView {
  public:
    // (the keyword as typed, the keyword searched instead)
    using Keys = std::pair<std::string, std::string>;

    static std::shared_ptr<QVSearchResultHeaderAdjustView> create(const std::string& reuseIdentifier);
    explicit QVSearchResultHeaderAdjustView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchResultHeaderAdjustView"; }

    UILabelPtr promptLabel;
    UIViewPtr seperatorView;

    const std::optional<Keys>& keys() const { return keys_; }
    // Rewrites the prompt; none leaves it as it was.
    void setKeys(const std::optional<Keys>& keys);

  private:
    void build();
    std::optional<Keys> keys_;
};

class QVSearchResultHeaderNoResultView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kNotFoundText = "很抱歉，未找到相关视频";
    static constexpr const char* kIllegalText =
        "根据相关法律法规和政策规定 部分结果未予显示。让小编给您推荐些片子吧";

    static std::shared_ptr<QVSearchResultHeaderNoResultView> create(const std::string& reuseIdentifier);
    explicit QVSearchResultHeaderNoResultView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchResultHeaderNoResultView"; }

    UILabelPtr noResultLabel;
    UIButtonPtr reportButton;
    UILabelPtr watchingPromptLabel;
    UIViewPtr seperatorView;

    bool isIllegal() const { return isIllegal_; }
    // Writes the legal-restriction sentence (true) or the not-found one (false).
    void setIsIllegal(bool isIllegal);
    void reportAction() {}

  private:
    void build();
    bool isIllegal_ = false;
};

// A result's "kw": UTF-8 percent-encoded, with only letters, digits, "-", "_", ".", "~", "[" and "]" kept.
std::string searchResultKeywordParameter(const std::string& keyword);
