#pragma once
// Views for a table-style history list: QVSearchHistoryCell shows one keyword a row, and
// QVSearchHistoryHeaderView heads the history ("搜索历史" with a "清空" button) or hot-word ("热门搜索")
// section. The history panel lays its lists out with blocks of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVSearchHistoryCell : public UITableViewCell {
  public:
    static std::shared_ptr<QVSearchHistoryCell> create(UITableViewCellStyle style,
                                                       const std::string& reuseIdentifier);
    QVSearchHistoryCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchHistoryCell"; }

    UILabelPtr titleLabel;
    UIViewPtr seperatorView;

    const std::optional<std::string>& title() const { return title_; }
    // None empties the label.
    void setTitle(const std::optional<std::string>& title);

    void setSelected(bool selected, bool animated) override;

  private:
    void setupUI();
    std::optional<std::string> title_;
};

class QVSearchHistoryHeaderView : public UITableViewHeaderFooterView {
  public:
    static std::shared_ptr<QVSearchHistoryHeaderView> create(const std::string& reuseIdentifier);
    explicit QVSearchHistoryHeaderView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchHistoryHeaderView"; }

    UILabelPtr titleLabel;
    UIButtonPtr clearButton;
    UIViewPtr seperatorView;
    std::function<void()> clearHandler;

    bool isHistory() const { return isHistory_; }
    // Titles the section and shows "清空" for the history only.
    void setIsHistory(bool isHistory);
    // The clear button's action: runs clearHandler, without asking first.
    void btnAction();

  private:
    void setupUI();
    bool isHistory_ = true;
};
