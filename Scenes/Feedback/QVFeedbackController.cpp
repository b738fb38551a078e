/*
 * Runs the feedback chat: it shows the stored conversation, adds the greeting from the service,
 * sends what the user types and answers taps on question types. The vector of items is the one
 * source for the table, and each change to it is followed by a reload or a row insertion.
 * viewDidLoad posts loadHistory, which fills the table and then starts the network request, so the
 * greeting lands below the stored rows. Row heights are measured by filling a cell and are kept in
 * estimatedHeights. Callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "Scenes/Feedback/QVFeedbackController.h"

#include <cstdlib>
#include <ctime>

#include "App/API/Models/QVFeedbackConfigDetail.h"
#include "App/API/Models/QVFeedbackConfigResponse.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVFeedbackSendResponse.h"
#include "App/API/Models/QVResponseQuestionType.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/TovikAPI.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feedback/QVBaseBubbleCell.h"
#include "Scenes/Feedback/QVFeedbackItemConvertable.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "Scenes/Message/ClampedTime.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

namespace {

// Formats in the device's local time zone. The buffer holds 64 bytes, terminator included, and
// strftime leaves its content undefined when the result doesn't fit, so a new pattern must stay
// short.
std::string feedbackTimeText(const QVDate& date, const char* pattern) {
    auto seconds = qvClampedTime(date);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, pattern, &parts);
    return text;
}

// The key of an item in estimatedHeights. Row numbers would not do, since they start again from 0
// once the list is cleared, while the heights stay in the map.
double feedbackStampKey(const QVFeedbackItem& item) {
    return item.timeStamp ? qvSecondsSince1970(*item.timeStamp) : 0;
}

void showSendFailure() {
    UIViewPtr window = UIApplication::sharedApplication().keyWindow();
    if (window) {
        showToastMessage("发送失败", window, 2);
    }
}

}  // namespace

// The order of the tests decides: a non-zero type id wins even if the item also has pairs, and a
// missing id counts as 0. An item with id 3 and pairs is a Question, one with pairs alone a
// QuestionType, and one with neither a Message.
QVFeedbackItemType feedbackItemType(const QVFeedbackItem& item) {
    if (item.typeId.value_or(0) != 0) {
        return QVFeedbackItemType::Question;
    }
    if (item.questionAndAnswers && !item.questionAndAnswers->empty()) {
        return QVFeedbackItemType::QuestionType;
    }
    return QVFeedbackItemType::Message;
}

QVFeedbackController::QVFeedbackController()
    : today(QVFeedbackItemStore::now()),
      tableView(std::make_shared<UITableView>()),
      inputBar(QVInputBar::make()) {}

// Sends may still be under way when the page goes, so their handlers are taken away first.
QVFeedbackController::~QVFeedbackController() {
    for (const auto& send : sendRequests) {
        send->completedHandler = nullptr;
    }
}

void QVFeedbackController::viewDidLoad() {
    setTitle("有事，找小编");
    clearButton = std::make_shared<UIButton>(CGRect{0, 0, 50, 30});
    clearButton->setTitle("清空", UIControlStateNormal);
    clearButton->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
    clearButton->setTitleColor(UIColor::colorWithHexString("888888"), UIControlStateDisabled);
    clearButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    if (auto picture = UIImage::imageNamed("1-5 频道标题栏编辑按钮")) {
        clearButton->setBackgroundImage(picture->resizableImageWithCapInsets(UIEdgeInsets{10, 10, 10, 10}),
                                        UIControlStateNormal);
    }
    // shared_from_this needs the controller to be owned by a shared_ptr by now. The handlers
    // capture it weakly because the controller owns the button and the table they hang on, and a
    // strong capture would keep all of them alive in a cycle.
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    clearButton->addTarget(
        weak,
        [weak](auto&...) {
            if (auto self = weak.lock()) {
                self->clearFeedbackItems();
            }
        },
        UIControlEventTouchUpInside, "clearFeedbackItems:");
    // Stays disabled until numberOfRowsInSection finds items.
    clearButton->setEnabled(false);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(clearButton));

    // Remembered so that viewDidLayoutSubviews can tell a real change of size from an ordinary
    // layout pass.
    viewFrame = view()->frame();
    // The chat starts below the navigation bar, its first bubble in sight; only the bottom edge is extended.
    automaticallyAdjustsScrollViewInsets = false;
    edgesForExtendedLayout = UIRectEdgeBottom;
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    tableView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    tableView->registerClass(incommingCellId, [](const std::string& id) -> UITableViewCellPtr {
        return std::make_shared<QVBubbleCellIncomming>(id);
    });
    tableView->registerClass(outgoingCellid, [](const std::string& id) -> UITableViewCellPtr {
        return std::make_shared<QVBubbleCellOutgoing>(id);
    });
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    auto bounds = view()->bounds();
    double barHeight = inputBar->frame().size.height;
    // The table gets what the bar leaves: with a view 667 high and a bar of 50, the table is 617
    // high and the bar starts at 617.
    tableView->setFrame(CGRect{0, 0, bounds.size.width, bounds.size.height - barHeight});
    view()->addSubview(tableView);
    inputBar->delegate = self;
    inputBar->setFrame(CGRect{0, bounds.size.height - barHeight, inputBar->frame().size.width, barHeight});
    view()->addSubview(inputBar);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The tap that puts the keyboard away must still reach the rows, or a question type could not
    // be chosen.
    tap->cancelsTouchesInView = false;
    tap->addTarget(self, [weak](UIGestureRecognizer&) {
        auto self = weak.lock();
        if (self && self->inputBar->textView->isFirstResponder()) {
            self->inputBar->textView->resignFirstResponder();
        }
    });
    tableView->addGestureRecognizer(tap);
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->addTarget(self, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->handleLongPressAt(recognizer.locationInView(self->tableView.get()));
        }
    });
    tableView->addGestureRecognizer(press);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(std::weak_ptr<void>(self), UIKeyboardWillShowNotification, nullptr,
                       [weak](const Notification& note) {
                           if (auto self = weak.lock()) {
                               self->handleKeyboardWillShow(note.userInfo());
                           }
                       });
    center.addObserver(std::weak_ptr<void>(self), UIKeyboardWillHideNotification, nullptr,
                       [weak](const Notification& note) {
                           if (auto self = weak.lock()) {
                               self->handleKeyboardWillHide(note.userInfo());
                           }
                       });
    // The spinner shows over the whole page while the conversation and the editor's configuration load, but
    // takes no taps: a slow service never holds the input bar or the rows until its time-out.
    MBProgressHUD::showHUDAddedTo(view(), true)->setUserInteractionEnabled(false);
    // Reading the store waits for a later turn of the main loop, so viewDidLoad returns first. The
    // spinner shown above is taken down by the request's callback in startNetwork.
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) {
            self->loadHistory();
        }
    });
    UserDefaults::standardUserDefaults()->setBool(false, QVHasUnreadFeedbackKey);
}

void QVFeedbackController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    MobClick::event("xiaobian");
    QVStatManager::defaultStat().pageviewStart("00S0020010", "-", "3");
}

// While the frame is unchanged this leaves the bar and the table alone; otherwise any layout pass
// would drop a bar raised by the keyboard back to the bottom.
void QVFeedbackController::viewDidLayoutSubviews() {
    if (viewFrame && *viewFrame == view()->frame()) {
        return;
    }
    viewFrame = view()->frame();
    auto bounds = view()->bounds();
    double h = inputBar->frame().size.height;
    tableView->setFrame(CGRect{0, 0, bounds.size.width, bounds.size.height - h});
    inputBar->setFrame(CGRect{0, bounds.size.height - h, inputBar->frame().size.width, h});
}

// Also keeps the clear button in step: the table asks for the count on each reload or insertion,
// so code that changes the items needn't touch the button.
long QVFeedbackController::numberOfRowsInSection(UITableView&, long) {
    if (clearButton) {
        clearButton->setEnabled(!items.empty());
    }
    return static_cast<long>(items.size());
}

// Fills both the cells on screen and the throwaway cell that heightForRowAtIndexPath measures. The
// order is fixed: width, then content, then the bubble around it, then the time label, and the
// height last, as each step uses the numbers of those before.
void QVFeedbackController::fillCell(QVBaseBubbleCell& cell, std::size_t row) {
    const auto& item = *items[row];
    auto defaults = UserDefaults::standardUserDefaults();
    auto loader = WebImageLoader::sharedLoader();
    if (item.userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::Compiler)) {
        if (auto avatar = defaults->stringForKey(QVCompilerHeaderImageKey)) {
            loader->setImageWithURL(cell.headerImageView, *avatar, cell.headerImageView->image());
        }
    } else if (item.userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::User)) {
        auto user = TovikAPI::storedUser();
        if (user && user->imageUrl) {
            loader->setImageWithURL(cell.headerImageView, *user->imageUrl, cell.headerImageView->image());
        } else {
            cell.headerImageView->setImage(UIImage::imageNamed("5-1 菜单头像区默认未登录"));
        }
    }
    cell.setCellWidth(tableView->frame().size.width);
    cell.selectionStyle = UITableViewCellSelectionStyle::None;
    // A null entry becomes a pair of empty texts and is not skipped, because
    // questionListViewDidSelectedIndex uses the list's index directly on the item's
    // questionAndAnswers.
    auto pairsOf = [&item] {
        std::vector<QVQuestionPair> pairs;
        if (item.questionAndAnswers) {
            for (const auto& pair : *item.questionAndAnswers) {
                pairs.emplace_back(pair ? pair->question.value_or("") : "",
                                   pair ? pair->answer.value_or("") : "");
            }
        }
        return pairs;
    };
    QVQuestionPair texts{item.headerText.value_or(""), item.footerText.value_or("")};
    switch (feedbackItemType(item)) {
        case QVFeedbackItemType::Question:
            cell.questionListView->setHeaderAndFooterTexts(texts);
            cell.questionListView->setQuestionAndAnswers(pairsOf());
            cell.setContentViewInBubble(cell.questionListView);
            break;
        case QVFeedbackItemType::QuestionType:
            cell.questionTypeListView->setHeaderAndFooterTexts(texts);
            cell.questionTypeListView->setQuestionAndAnswers(pairsOf());
            cell.questionTypeListView->delegate =
                std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
            cell.setContentViewInBubble(cell.questionTypeListView);
            break;
        case QVFeedbackItemType::Message: {
            cell.messageLabel->setText(item.message.value_or(""));
            // setCellWidth has just set this to the widest line allowed, 185 for a table 320 wide.
            // The text wraps within it at a practically unlimited height, and the label then
            // shrinks to the result: a message 100 wide gets a label of 100, a longer one stops at
            // 185.
            double width = cell.messageLabel->frame().size.width;
            auto size = cell.messageLabel->sizeThatFits(CGSize{width, 1e6});
            auto f = cell.messageLabel->frame();
            cell.messageLabel->setFrame(
                CGRect{f.origin.x, f.origin.y, std::min(size.width, width), size.height});
            cell.setContentViewInBubble(cell.messageLabel);
            break;
        }
    }
    // Both branches set the label and both heights, since a reused cell still has the values of
    // its last row.
    if (auto text = timestampTextAtIndex(row)) {
        cell.timeLabel->setText(*text);
        cell.timeHeightConstraint = 20;
        cell.timeBubbleVerticalConstraint = 8;
        cell.timeLabel->setHidden(false);
    } else {
        cell.timeHeightConstraint = 0;
        cell.timeBubbleVerticalConstraint = 0;
        cell.timeLabel->setHidden(true);
    }
    // try_emplace keeps a height that is already stored, so filling the row again doesn't change
    // it.
    estimatedHeights.try_emplace(feedbackStampKey(item), cell.calculateHeight());
}

UITableViewCellPtr QVFeedbackController::cellForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    bool mine = items[row]->userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::User);
    // The identifier must match the side, which is fixed when a cell is built. Both are registered
    // in viewDidLoad, and the cell is used below without a null test. Items not from User go to
    // the incoming side.
    auto cell = std::dynamic_pointer_cast<QVBaseBubbleCell>(
        table.dequeueReusableCellWithIdentifier(mine ? outgoingCellid : incommingCellId));
    fillCell(*cell, row);
    return cell;
}

std::optional<double> QVFeedbackController::heightForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    auto key = feedbackStampKey(*items[row]);
    // A known height is answered without building a cell.
    if (auto found = estimatedHeights.find(key); found != estimatedHeights.end()) {
        return found->second;
    }
    bool mine = items[row]->userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::User);
    auto cell = std::make_shared<QVBaseBubbleCell>(mine ? outgoingCellid : incommingCellId, mine);
    fillCell(*cell, row);
    // fillCell has just stored the height under this same key, so the lookup finds it.
    return estimatedHeights[key];
}

// Gives the time text for a row, or nothing when it follows the previous item by less than 10
// seconds. The comparison is with the direct neighbour, not with the last time shown: for items at
// 100, 108 and 116 seconds just the first has a label. The first row, and a row after an item
// without time, shows its own time if it has one.
std::optional<std::string> QVFeedbackController::timestampTextAtIndex(std::size_t index) const {
    if (index >= items.size() || !items[index]->timeStamp) {
        return std::nullopt;
    }
    const auto& stamp = *items[index]->timeStamp;
    if (index > 0 && items[index - 1]->timeStamp &&
        qvSecondsSince1970(stamp) - qvSecondsSince1970(*items[index - 1]->timeStamp) < 10) {
        return std::nullopt;
    }
    // `today` is set when the controller is built. If that was 3 May, a stamp of that day reads
    // "09:05" and one of the day before "05月02日 09:05".
    bool sameDay = feedbackTimeText(stamp, "%Y-%m-%d") == feedbackTimeText(today, "%Y-%m-%d");
    return feedbackTimeText(stamp, sameDay ? "%H:%M" : "%m月%d日 %H:%M");
}

// Offers the copy menu for plain messages of the user; a press between rows, on a question list or
// on an incoming row does nothing.
void QVFeedbackController::handleLongPressAt(CGPoint pointInTable) {
    auto indexPath = tableView->indexPathForRowAtPoint(pointInTable);
    if (!indexPath || static_cast<std::size_t>(indexPath->row()) >= items.size()) {
        return;
    }
    auto item = items[static_cast<std::size_t>(indexPath->row())];
    if (feedbackItemType(*item) != QVFeedbackItemType::Message ||
        item->userRaw != static_cast<std::int64_t>(QVFeedbackItemUser::User)) {
        return;
    }
    // The item is kept, not its row number, because rows can be added or cleared while the menu is
    // open. The reference is weak, so copyMessage finds nothing once the item has been released.
    menuItem = item;
    auto cell = std::dynamic_pointer_cast<QVBaseBubbleCell>(tableView->cellForRowAtIndexPath(*indexPath));
    auto& menu = UIMenuController::sharedMenuController();
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    menu.menuItems = {UIMenuItem("复制", "copyMessage:", [weak] {
        if (auto self = weak.lock()) {
            self->copyMessage();
        }
    })};
    if (cell) {
        // The label's rectangle is converted because the menu expects it in the coordinates of the
        // table passed along with it.
        menu.setTargetRect(
            cell->messageLabel->convertRectToView(cell->messageLabel->bounds(), tableView.get()), tableView);
    }
    menu.setMenuVisible(true, true);
}

void QVFeedbackController::copyMessage() {
    auto item = menuItem.lock();
    if (item && item->message) {
        UIPasteboard::generalPasteboard().setString(*item->message);
    }
}

namespace {

// The keyboard's end-frame height and animation duration, when the notification carries both.
std::optional<std::pair<double, double>> feedbackKeyboardInfo(const nlohmann::json& info) {
    if (!info.is_object()) {
        return std::nullopt;
    }
    auto frame = info.find(UIKeyboardFrameEndUserInfoKey);
    auto duration = info.find(UIKeyboardAnimationDurationUserInfoKey);
    // The tests run left to right, so an entry is read after it is known to exist and to have the
    // right type. The curve must be present too, although its value isn't used.
    if (frame == info.end() || duration == info.end() ||
        !info.contains(UIKeyboardAnimationCurveUserInfoKey) || !frame->is_object() ||
        !frame->contains("height") || !(*frame)["height"].is_number() || !duration->is_number()) {
        return std::nullopt;
    }
    return std::make_pair((*frame)["height"].get<double>(), duration->get<double>());
}

}  // namespace

// Lifts the bar onto the keyboard and ends the table at the bar's top. With a view 667 high, a bar
// of 50 and a keyboard of 258, the bar moves to 359, which is also the table's height, as the
// table starts at 0.
void QVFeedbackController::handleKeyboardWillShow(const nlohmann::json& userInfo) {
    auto keyboard = feedbackKeyboardInfo(userInfo);
    if (!keyboard) {
        return;
    }
    double H = view()->bounds().size.height;
    auto bar = inputBar->bounds();
    inputBar->setFrame(CGRect{0, H - bar.size.height - keyboard->first, bar.size.width, bar.size.height});
    auto table = tableView->frame();
    tableView->setFrame(CGRect{table.origin.x, table.origin.y, table.size.width, inputBar->frame().origin.y});
    if (!items.empty()) {
        // The scroll is posted, so it works with the shortened table.
        scrollToLastRowLater(0);
    }
}

void QVFeedbackController::handleKeyboardWillHide(const nlohmann::json& userInfo) {
    if (!feedbackKeyboardInfo(userInfo)) {
        return;
    }
    // The remembered frame gives the full height, and the bar returns to where viewDidLoad put it,
    // for example 667 - 50 = 617.
    double H = viewFrame ? viewFrame->size.height : view()->bounds().size.height;
    auto bar = inputBar->bounds();
    inputBar->setFrame(CGRect{0, H - bar.size.height, bar.size.width, bar.size.height});
    auto table = tableView->frame();
    tableView->setFrame(CGRect{table.origin.x, table.origin.y, table.size.width, inputBar->frame().origin.y});
    if (!items.empty()) {
        scrollToLastRowLater(0);
    }
}

// Nothing is removed until the user confirms.
void QVFeedbackController::clearFeedbackItems() {
    auto alert =
        UIAlertController::alertControllerWithTitle("", "确认清除所有信息？", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default, [weak](auto&...) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The version is forgotten along with the conversation; startNetwork stores it again with
        // the next reply.
        UserDefaults::standardUserDefaults()->removeObjectForKey(QVFeedbackConfigVersionKey);
        // The items go before the reload, which then counts 0 rows and so disables the clear
        // button.
        self->items.clear();
        self->tableView->reloadData();
        QVFeedbackItemStore::removeAll(nullptr);
    }));
    presentViewController(alert, true, nullptr);
}

void QVFeedbackController::loadHistory() {
    items = QVFeedbackItemStore::loadHistory();
    // The content height read below depends on this reload. A content of 1000 in a table of 617
    // starts at offset 383; a shorter one would give a negative offset, so it stays at 0.
    tableView->reloadData();
    auto height = tableView->contentSize().height - tableView->bounds().size.height;
    tableView->setContentOffset(CGPoint{0, std::max(0.0, height)}, false);
    startNetwork();
}

// Scrolls in a later turn of the main loop, or after `delay` seconds, to let the caller's table
// change go first. The last row is worked out when the scroll runs, so it covers items added
// meanwhile, and a list emptied in between is left alone instead of asking for row -1.
void QVFeedbackController::scrollToLastRowLater(double delay) {
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    auto scroll = [weak] {
        auto self = weak.lock();
        if (self && !self->items.empty()) {
            self->tableView->scrollToRowAtIndexPath(
                NSIndexPath::indexPathForRow(static_cast<long>(self->items.size()) - 1, 0),
                UITableViewScrollPosition::Bottom, true);
        }
    };
    if (delay > 0) {
        RunLoop::main().performAfter(delay, scroll);
    } else {
        RunLoop::main().post(scroll);
    }
}

void QVFeedbackController::startNetwork() {
    // A request still under way is cancelled before its replacement takes its place.
    if (request) {
        request->cancelRequest();
    }
    request = std::make_shared<QVFeedbackConfigRequest>();
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    request->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Each way out of this callback while the page exists must run this, or the spinner stays.
        // It has its own weak reference because the save at the end may call it later.
        auto hideHUD = [weak] {
            if (auto self = weak.lock()) {
                MBProgressHUD::hideHUDForView(self->view(), false);
            }
        };
        // The pointer form of any_cast gives null for a model of another type, where the other
        // form would throw.
        auto reply = std::any_cast<std::shared_ptr<QVFeedbackConfigResponse>>(&model);
        if (error || !reply || !*reply) {
            hideHUD();
            return;
        }
        auto defaults = UserDefaults::standardUserDefaults();
        // Version and picture are stored before the data is looked at, so a reply without data
        // still updates them. A missing version is stored as "0".
        defaults->setString(std::to_string((*reply)->version.value_or(0)), QVFeedbackConfigVersionKey);
        if ((*reply)->avatar) {
            defaults->setString(*(*reply)->avatar, QVCompilerHeaderImageKey);
        }
        auto data = (*reply)->data;
        if (!data) {
            hideHUD();
            return;
        }
        if (data->reply) {
            // sendMessage picks its automatic answer from these.
            defaults->setStringArray(*data->reply, QVDefaultReplyKey);
        }
        auto greeting = convertToFeedbackItem(*data);
        if (!greeting) {
            hideHUD();
            return;
        }
        greeting->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::Compiler);
        // The item must be in the vector before the insertion, since the table then asks for the
        // row count and expects one more.
        self->items.push_back(greeting);
        self->tableView->insertRowsAtIndexPaths(
            {NSIndexPath::indexPathForRow(static_cast<long>(self->items.size()) - 1, 0)},
            UITableViewRowAnimation::Automatic);
        self->scrollToLastRowLater(0.1);
        std::vector<std::shared_ptr<QVFeedbackItem>> toSave{greeting};
        // The question types are saved with the greeting but get no row here; one enters the chat
        // when the user taps it and questionListViewDidSelectedIndex fetches it from the store.
        if (data->faq) {
            for (const auto& type : *data->faq) {
                if (type) {
                    toSave.push_back(convertToFeedbackItem(*type));
                }
            }
        }
        // The spinner goes whether or not the save succeeded.
        QVFeedbackItemStore::saveToDB(toSave, [hideHUD](bool) { hideHUD(); });
    });
}

// Puts the text of a failed send back into the input field: a returned "hello" with "more" already
// typed gives "hello", a line break, then "more".
void QVFeedbackController::keepUnsentText(const std::string& text) {
    // What the user typed meanwhile stays after the returned text.
    auto current = inputBar->textView->text();
    inputBar->textView->setText(current.empty() ? text : text + "\n" + current);
    if (inputBar->placeHolderView) {
        inputBar->placeHolderView->setHidden(true);
    }
}

void QVFeedbackController::inputBarSendMessage(QVInputBar&, const std::string& text, std::function<void()>) {
    auto send = std::make_shared<QVFeedbackSendRequest>();
    send->messageText = text;
    // Keeps the request alive until its handler removes it. Several sends can be under way at
    // once, each with its own entry.
    sendRequests.push_back(send);
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    // The request owns the handler, so a strong capture here would make it own itself.
    std::weak_ptr<QVFeedbackSendRequest> weakSend = send;
    send->startRequest([weak, weakSend, text](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::erase_if(self->sendRequests, [&](const auto& held) { return held == weakSend.lock(); });
        // Having no error isn't enough; a send counts as delivered if a model came back as well.
        bool delivered = !error && model.has_value();
        if (!delivered) {
            self->keepUnsentText(text);
        }
        self->sendMessage(text, delivered);
    });
}

// Called once the outcome is known, so a message gets its row and is saved after the service has
// taken it; a failed one leaves just the toast and the text returned to the field.
void QVFeedbackController::sendMessage(const std::string& text, bool success) {
    if (!success) {
        showSendFailure();
        return;
    }
    std::vector<std::shared_ptr<QVFeedbackItem>> added;
    auto mine = std::make_shared<QVFeedbackItem>();
    mine->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::User);
    mine->message = text;
    mine->timeStamp = QVFeedbackItemStore::now();
    added.push_back(mine);
    auto replies = UserDefaults::standardUserDefaults()->stringArrayForKey(QVDefaultReplyKey);
    // Just the first delivered message gets an automatic answer, as isReply is then set. The test
    // for an empty list also guards the remainder below from a division by zero; with 3 replies
    // the index is 0, 1 or 2.
    if (!isReply && replies && !replies->empty()) {
        auto reply = std::make_shared<QVFeedbackItem>();
        reply->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::Compiler);
        reply->message = (*replies)[static_cast<std::size_t>(std::rand()) % replies->size()];
        reply->timeStamp = QVFeedbackItemStore::now();
        added.push_back(reply);
        isReply = true;
    }
    items.insert(items.end(), added.begin(), added.end());
    QVFeedbackItemStore::saveToDB(added, nullptr);
    tableView->reloadData();
    scrollToLastRowLater(0.1);
}

// The table ends where the bar now starts, so this holds with the keyboard up as well as down.
void QVFeedbackController::inputBarFrameChanged(QVInputBar& bar) {
    auto f = tableView->frame();
    tableView->setFrame(CGRect{f.origin.x, f.origin.y, f.size.width, bar.frame().origin.y});
    if (!items.empty()) {
        scrollToLastRowLater(0);
    }
}

// Finds the tapped list's item by looking for the cell that holds that very view. Rows without a
// cell on screen give null and are passed over, which is fine because a tapped list is visible.
void QVFeedbackController::questionListViewDidSelectedIndex(QVQuestionListView& list, std::int64_t index) {
    std::shared_ptr<QVFeedbackItem> item;
    for (std::size_t row = 0; row < items.size() && !item; ++row) {
        auto cell = std::dynamic_pointer_cast<QVBaseBubbleCell>(
            tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(row), 0)));
        if (cell && cell->questionTypeListView.get() == &list) {
            item = items[row];
        }
    }
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    if (!item || !item->questionAndAnswers || index < 0 ||
        static_cast<std::size_t>(index) >= item->questionAndAnswers->size()) {
        return;
    }
    auto entry = (*item->questionAndAnswers)[static_cast<std::size_t>(index)];
    if (!entry || !entry->typeId) {
        return;
    }
    auto cached = QVFeedbackItemStore::cachedQuestionList(*entry->typeId);
    if (!cached) {
        return;
    }
    cached->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::Compiler);
    // The list enters the chat as a new message, so it takes the present time.
    cached->timeStamp = QVFeedbackItemStore::now();
    // Like the loading spinner, the one of the save leaves the page usable.
    MBProgressHUD::showHUDAddedTo(view(), true)->setUserInteractionEnabled(false);
    std::weak_ptr<QVFeedbackController> weak =
        std::dynamic_pointer_cast<QVFeedbackController>(shared_from_this());
    // The row is added when the save has finished, whatever its result. The capture keeps the item
    // alive until then.
    QVFeedbackItemStore::saveToDB({cached}, [weak, cached](bool) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        MBProgressHUD::hideHUDForView(self->view(), false);
        self->items.push_back(cached);
        self->tableView->insertRowsAtIndexPaths(
            {NSIndexPath::indexPathForRow(static_cast<long>(self->items.size()) - 1, 0)},
            UITableViewRowAnimation::Automatic);
        self->scrollToLastRowLater(0);
    });
    MobClick::event("xiaobian_issuelist", entry->question.value_or("-"));
}
