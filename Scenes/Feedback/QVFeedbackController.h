#pragma once
// The feedback chat "有事，找小编": the stored conversation as bubbles, the editors' greeting with its
// question types from the configuration, and the input bar. A message goes out on its own request and is
// never dropped: a failed send leaves its text in the input bar for the user to send again.

#include <cstdint>
#include <map>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVDate.h"
#include "Scenes/Feedback/QVInputBar.h"
#include "Scenes/Feedback/QVQuestionListView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

struct QVFeedbackItem;
class QVBaseBubbleCell;
class QVFeedbackConfigRequest;
class QVFeedbackSendRequest;

inline constexpr const char* QVCompilerHeaderImageKey = "QVCompilerHeaderImageKey";
inline constexpr const char* QVHasUnreadFeedbackKey = "QVHasUnreadFeedbackKey";
inline constexpr const char* QVDefaultReplyKey = "QVDefaultReplyKey";

enum class QVFeedbackItemUser : std::int64_t { User = 0, Compiler = 1 };
enum class QVFeedbackItemType { Message = 0, Question = 1, QuestionType = 2 };

// The kind an item shows as: a question list when it has a non-zero type id, a list of types when it has
// entries, otherwise a message.
QVFeedbackItemType feedbackItemType(const QVFeedbackItem& item);

class QVFeedbackController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public QVInputBarDelegate,
                             public QVQuestionTypeListViewDelegate {
  public:
    QVFeedbackController();
    ~QVFeedbackController() override;
    std::string className() const override { return "QVFeedbackController"; }

    const std::string incommingCellId = "QVBubbleCellIncomming";
    const std::string outgoingCellid = "QVBubbleCellOutgoing";
    const QVDate today;
    std::optional<CGRect> viewFrame;
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVInputBar> inputBar;
    std::shared_ptr<UIButton> clearButton;
    std::vector<std::shared_ptr<QVFeedbackItem>> items;
    std::map<double, double> estimatedHeights;
    std::shared_ptr<QVFeedbackConfigRequest> request;
    // Every send still travelling, oldest first; none is cancelled by a later one.
    std::vector<std::shared_ptr<QVFeedbackSendRequest>> sendRequests;
    bool isReply = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;

    // The item whose copy menu is open.
    std::weak_ptr<QVFeedbackItem> menuItem;

    std::optional<std::string> timestampTextAtIndex(std::size_t index) const;
    // A long press on a row: only the user's own message offers "复制" over its text.
    void handleLongPressAt(CGPoint pointInTable);
    void copyMessage();
    void handleKeyboardWillShow(const nlohmann::json& userInfo);
    void handleKeyboardWillHide(const nlohmann::json& userInfo);
    // Asks before emptying the conversation and the cached question lists.
    void clearFeedbackItems();
    void startNetwork();
    void sendMessage(const std::string& text, bool success);

    void inputBarSendMessage(QVInputBar& bar, const std::string& text,
                             std::function<void()> complete) override;
    void inputBarFrameChanged(QVInputBar& bar) override;
    void questionListViewDidSelectedIndex(QVQuestionListView& list, std::int64_t index) override;

  private:
    void loadHistory();
    void fillCell(QVBaseBubbleCell& cell, std::size_t row);
    void scrollToLastRowLater(double delay);
    void keepUnsentText(const std::string& text);
};
