#pragma once
// One block of the search page's history and hot-words panel: a title ("搜索历史" with a "清除历史" button,
// or "热门搜索" under a grey line) over the keywords as buttons in two columns of 32-point rows. Taps go
// to the delegate, the panel.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVHistoryViewDelegate {
  public:
    virtual ~QVHistoryViewDelegate() = default;
    virtual void clearHistory() = 0;
    virtual void searchKeyWord(const std::string& keyword, bool isfromHistory) = 0;
};

class QVHistoryView : public UIView {
  public:
    // Builds the block for the words, a history block when isHistory.
    static std::shared_ptr<QVHistoryView> create(const CGRect& frame, const std::vector<std::string>& words,
                                                 bool isHistory);
    explicit QVHistoryView(const CGRect& frame);
    std::string className() const override { return "QVHistoryView"; }

    std::vector<std::string> keywordArray;
    UIViewPtr lineView;
    UILabelPtr headerlabel;
    UIButtonPtr cancelBtn;
    UIViewPtr contentView;
    std::weak_ptr<QVHistoryViewDelegate> delegate;
    bool isfromHistory = false;

    void stepUI(bool isHistory);
    // "清除历史": asks the delegate to empty the history.
    void clearAll();
    // A keyword button: asks the delegate to search for its title.
    void searchKeyword(UIButton& button);

    // The height of a block of these words: a 45-point head and a 32-point row for every two words.
    static double getViewHeight(const std::vector<std::string>& words);
};
