/*
 * Shows the stored messages as a table in dated sections and lets the user open, swipe away or
 * select and delete them. A fetch never feeds the table directly: its reply goes to UserMsgStore,
 * and setTableViewData then rebuilds allItems, which the table callbacks index. Edit mode is
 * spread over isEditing, the edit button's title and menuView. The selection is held as isSelected
 * on each message, as the toDel list and as isSelectAll, so code that changes one has to keep the
 * others in step. Handlers and replies hold the controller weakly and do nothing once it is gone.
 */
#include "Scenes/Message/UserMessageViewController.h"

#include <cmath>
#include <ctime>

#include "App/API/Models/MsgListResponse.h"
#include "App/API/TovikAPI.h"
#include "App/View/QVDateHeaderView.h"
#include "App/View/QVNetworkErrorView.h"
#include "App/View/QVSwipeCellNotifications.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Message/ClampedTime.h"
#include "Scenes/Message/RedDotManager.h"
#include "Scenes/Message/UserMsgCells.h"
#include "Scenes/Message/UserMsgRequest.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/vendor/UMeng.h"

namespace {

const std::string kDayHeaderReuseId = "Header";

// Gives the calendar day in the device's time zone with the clock time dropped, such as
// 2024年03月05日. dayTitle relies on this: two moments of one local day give equal text.
std::string msgDayText(const QVDate& date) {
    auto seconds = qvClampedTime(date);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y年%m月%d日", &parts);
    return text;
}

// Measures wrapped text and adds the line spacing that the label's own measure leaves out. With a
// line height of 18 and a fitted height of 54 there are 3 lines, so the result is 54 + 2 * 4 = 62.
// The lower bound of one line keeps empty text from subtracting a spacing.
double measuredHeight(const std::string& text, double size, double width) {
    UILabel label(CGRectZero);
    label.setFont(UIFont::systemFontOfSize(size));
    label.setNumberOfLines(0);
    label.setText(text);
    auto fitted = label.sizeThatFits(CGSize{width, 3300});
    // Line spacing 4 under each line but the last.
    double lines = std::max(1.0, std::round(fitted.height / UIFont::systemFontOfSize(size)->lineHeight()));
    return std::ceil(fitted.height + (lines - 1) * 4);
}

}  // namespace

UserMessageViewController::UserMessageViewController()
    : editButton(std::make_shared<UIButton>(CGRect{0, 0, 44, 30})),
      msgReq(std::make_shared<UserMsgRequest>()) {}

UserMessageViewController::~UserMessageViewController() {
    // The observers were registered under this raw address, so they must be taken out before the
    // object goes away.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (headerView) {
        headerView->removeFromSuperview();
    }
}

// Reads the stored user afresh on each call, so a login made from the empty view is noticed when
// the screen next appears.
bool UserMessageViewController::loggedIn() {
    return TovikAPI::storedUser() != nullptr;
}

void UserMessageViewController::viewDidLoad() {
    setTitle("消息");
    view()->setBackgroundColor(UIColor::colorWithHexString("ffffff"));
    // The views built below are owned by the controller and keep these closures; a strong pointer
    // in them would form a cycle and the controller would never be freed. shared_from_this also
    // means the controller must already be held by a shared_ptr when its view loads.
    std::weak_ptr<UserMessageViewController> weak =
        std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
    editButton->setTitle("编辑", UIControlStateNormal);
    editButton->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
    editButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->switchEditing();
            }
        },
        UIControlEventTouchUpInside, "switchEditing");
    // Hidden until setTableViewData finds messages, as there is nothing to edit before that.
    editButton->setHidden(true);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(editButton));

    tableView = QVTableView::create(CGRectZero);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    // This shared_ptr shares ownership with self but points at the menu data source part of the
    // same object.
    tableView->menuDataSource = std::shared_ptr<QVTableViewMenuDataSource>(self, this);
    // Each class registered here must derive from UserMsgBaseTableViewCell, because
    // cellForRowAtIndexPath casts the dequeued cell to that type and uses it straight away.
    tableView->registerClass(likeCommentCellId, [](const std::string& id) -> UITableViewCellPtr {
        return std::make_shared<OtherLikesCommentTableViewCell>(id);
    });
    tableView->registerClass(replyCommentCellId, [](const std::string& id) -> UITableViewCellPtr {
        return std::make_shared<OtherReplyTableViewCell>(id);
    });
    tableView->registerClass(rejectCommentCellId, [](const std::string& id) -> UITableViewCellPtr {
        return std::make_shared<RejectCommentTableViewCell>(id);
    });
    view()->addSubview(tableView);
    layoutTable();
    if (!headerView) {
        headerView = MJRefreshHeader::headerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                QVStatManager::defaultStat().isMJRefresh = true;
                self->startRequest();
            }
        });
        headerView->attachToScrollView(tableView);
    }

    // One button serves the swipe menu of every row. It does not know its row;
    // menuForRowAtIndexPath notes that in deleteIndexPath before handing the button out.
    deleteBtn = std::make_shared<UIButton>(CGRect{0, 100, 75, 83});
    deleteBtn->setBackgroundColor(UIColor::colorWithHexString("444444"));
    deleteBtn->setTitle("删除", UIControlStateNormal);
    deleteBtn->setTitleColor(UIColor::colorWithHexString("ffffff"), UIControlStateNormal);
    deleteBtn->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    deleteBtn->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->deleteAction();
            }
        },
        UIControlEventTouchUpInside, "deleteAction:");
    auto& center = NotificationCenter::defaultCenter();
    // A swipe counts as editing too, but without an edit bar: isEditing is true while menuView is
    // null. A tap on the button, now titled as cancel, therefore takes the leaving branch of
    // switchEditing.
    center.addObserver(this, QVSwipeCellEditingBeganNotification, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock()) {
            self->isEditing = true;
            self->editButton->setTitle("取消", UIControlStateNormal);
        }
    });
    center.addObserver(this, QVSwipeCellEditingEndedNotification, nullptr, [weak](const Notification&) {
        auto self = weak.lock();
        // While the edit bar is on screen, the end of a swipe must not end the edit mode that the
        // user opened with the button.
        if (!self || (self->menuView && self->menuView->superview())) {
            return;
        }
        self->isEditing = false;
        self->editButton->setTitle("编辑", UIControlStateNormal);
    });

    auto screen = UIScreen::mainScreen().bounds().size;
    // The height leaves out 64 points and the centre moves up by half of that. In a view that
    // fills a 568 point screen, the empty view is 504 high and centred at 284 - 32 = 252, so it
    // covers 0 to 504.
    emptyView = EmptyMessageView::make(CGRect{0, 0, screen.width, screen.height - 64}, !loggedIn());
    auto centre = view()->center();
    emptyView->setCenter(CGPoint{centre.x, centre.y - 32});
    emptyView->loginHandler = [weak] {
        if (auto self = weak.lock()) {
            auto login = UINavigationController::create(std::make_shared<QVInitialLoginViewController>());
            self->presentViewController(login, true);
        }
    };
    view()->addSubview(emptyView);
    // A logged-in user sees no empty view until a load has shown that there are no messages;
    // without a login the prompt appears at once.
    emptyView->setHidden(true);
    if (!loggedIn()) {
        emptyView->setHidden(false);
        emptyView->setShowLoginView(true);
    }
}

void UserMessageViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The flag goes down before the notification is posted, so an observer that reads it already
    // finds it false.
    RedDotManager::sharedInstance().haveNews = false;
    NotificationCenter::defaultCenter().postNotificationName(RedDotManager::kDismissNewsNotification);
    if (loggedIn()) {
        emptyView->setHidden(true);
        // The progress view stays up until the reply handler in startRequest hides it.
        MBProgressHUD::showHUDAddedTo(view(), true);
        startRequest();
    } else {
        // Without a login nothing is fetched; the list is rebuilt from the local store alone.
        setTableViewData();
    }
    QVStatManager::defaultStat().pageviewStart("00S0020016", "-", "3");
}

void UserMessageViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView("Mob_message");
}

void UserMessageViewController::viewDidLayoutSubviews() {
    layoutTable();
}

// Places the edit bar, if there is one, and gives the table the rest. A bar 45 points high moves
// the table's top down by 45 and shortens it by as much, so its bottom edge stays put. It must run
// again whenever menuView comes or goes, which showMenu and hideMenu see to.
void UserMessageViewController::layoutTable() {
    // A layout pass may come before viewDidLoad has created the table.
    if (!tableView) {
        return;
    }
    auto bounds = view()->bounds();
    // The view lies under the status and navigation bars; the edit bar and the list start below them.
    double top = 0;
    auto navigation = navigationController();
    if (navigation && !navigation->isNavigationBarHidden()) {
        top = QVTableView::kTopBarsHeight;
    }
    if (menuView) {
        auto bar = menuView->frame();
        menuView->setFrame(CGRect{0, top, bar.size.width, bar.size.height});
        top += bar.size.height;
    }
    tableView->setFrame(CGRect{0, top, bounds.size.width, bounds.size.height - top});
}

// Used for appearing, for pull to refresh and for the retry of the error view. Whatever the
// outcome, the handler ends the refresh header and the progress view, and the list is rebuilt from
// the store on a reply or an error.
void UserMessageViewController::startRequest() {
    std::weak_ptr<UserMessageViewController> weak =
        std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
    // The owner the reply belongs to: a login switch meanwhile must not file it under the new user.
    auto owner = UserMsgStore::currentOwner();
    msgReq->startRequest([weak, owner](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The pointer form of any_cast gives null instead of throwing when the model is empty or
        // holds another type; the second test then catches a reply pointer that is itself null.
        auto reply = std::any_cast<std::shared_ptr<MsgListResponse>>(&model);
        if (reply && *reply) {
            // A retry from the error view that brought a list uncovers it.
            if (self->netErrorView) {
                self->netErrorView->removeFromSuperview();
            }
            if ((*reply)->feeds && !(*reply)->feeds->empty()) {
                // The table is rebuilt only from the completion, once the new messages can be read
                // back from the store.
                UserMsgStore::saveWebData(
                    *(*reply)->feeds,
                    [weak] {
                        if (auto self = weak.lock()) {
                            self->setTableViewData();
                        }
                    },
                    owner);
            } else {
                // An empty reply does not clear the list: messages stored earlier are still shown.
                self->setTableViewData();
            }
        } else if (self->allItems.empty()) {
            self->editButton->setHidden(true);
            self->emptyView->setHidden(false);
        }
        if (error) {
            // After an error the stored messages remain readable, and this also settles anew
            // whether the empty view and the edit button show.
            self->setTableViewData();
        }
        if (self->headerView) {
            self->headerView->endRefreshing();
        }
        MBProgressHUD::hideHUDForView(self->view(), true);
    });
}

// The view is built once and kept in netErrorView. A reply that brings a list only takes it off
// the screen, so a later error puts the same view back, with its retry handler still set.
void UserMessageViewController::dealWithNetError(const std::shared_ptr<Error>&) {
    if (!netErrorView) {
        netErrorView = QVNetworkErrorView::create(view()->bounds());
        auto centre = view()->center();
        netErrorView->setCenter(CGPoint{centre.x, centre.y - 32});
        std::weak_ptr<UserMessageViewController> weak =
            std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
        netErrorView->setRefreshHandler([weak] {
            if (auto self = weak.lock()) {
                self->startRequest();
            }
        });
    }
    view()->addSubview(netErrorView);
}

// The one place where allItems is filled from the store. It is replaced before reloadData because
// the table's callbacks read it directly, and the edit button and the empty view then follow from
// whether it has any sections.
void UserMessageViewController::setTableViewData() {
    auto all = UserMsgStore::getAllLocalData();
    UserMsgStore::resetSort(all);
    allItems = UserMsgStore::combineArray(all);
    tableView->reloadData();
    if (!allItems.empty()) {
        editButton->setHidden(false);
        emptyView->setHidden(true);
    } else {
        editButton->setHidden(true);
        emptyView->setHidden(false);
        emptyView->setShowLoginView(!loggedIn());
    }
}

long UserMessageViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(allItems.size());
}

// The section is not range-checked here or in the other table callbacks, so every change to the
// shape of allItems has to be followed by reloadData.
long UserMessageViewController::numberOfRowsInSection(UITableView&, long section) {
    return static_cast<long>(allItems[static_cast<std::size_t>(section)].size());
}

UITableViewCellPtr UserMessageViewController::cellForRowAtIndexPath(UITableView& table,
                                                                    const NSIndexPath& indexPath) {
    const auto& message =
        allItems[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())];
    // The like cell is the fallback for every type without a case here, 0 and 2 included.
    // heightForRowAtIndexPath switches on the same types, so a new type needs a look at both.
    const std::string* identifier = &likeCommentCellId;
    if (message->type() == 3 || message->type() == 5) {
        identifier = &replyCommentCellId;
    } else if (message->type() == 4) {
        identifier = &rejectCommentCellId;
    }
    auto cell = std::dynamic_pointer_cast<UserMsgBaseTableViewCell>(
        table.dequeueReusableCellWithIdentifier(*identifier));
    cell->setModel(message);
    // A reused cell still carries the state of its former row, so selection and edit status are
    // both written each time. As the selection is read from the message, it survives scrolling out
    // of sight.
    cell->beSelected = message->isSelected;
    cell->setEditStatus(isEditing, false);
    return cell;
}

// Measures at size 15 with 60 points of the view's width left out: a view 320 wide wraps the text
// at 260.
double UserMessageViewController::labelHightForTitle(const std::string& text) {
    return measuredHeight(text, 15, view()->frame().size.width - 60);
}

// Smaller type in a narrower column: a view 320 wide wraps the text at 240, and 20 points are
// added to the measured height.
double UserMessageViewController::labelHightForContent(const std::string& text) {
    return measuredHeight(text, 12, view()->frame().size.width - 80) + 20;
}

// Adds up the measured texts and a fixed amount per type. For type 5, a one-line title of 18 and a
// two-line content of 36 + 4 give 18 + 40 + 120 = 178.
std::optional<double> UserMessageViewController::heightForRowAtIndexPath(UITableView&,
                                                                         const NSIndexPath& indexPath) {
    const auto& m =
        *allItems[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())];
    switch (m.type()) {
        case 2:
            // The suffix is measured along with the title because it can push the text onto
            // another line.
            return labelHightForTitle(m.title() + " 赞 了我") + labelHightForContent(m.content()) +
                   labelHightForTitle(m.desc()) + 34;
        case 3:
            return labelHightForTitle(m.title()) + 21 + labelHightForContent(m.content()) + 10 +
                   labelHightForTitle(m.desc()) + 33;
        case 5:
            return labelHightForTitle(m.title()) + labelHightForTitle(m.content()) + 120;
        case 4:
            return labelHightForTitle(m.desc()) + 21 + labelHightForContent(m.content()) + 33;
        case 0:
            return 90.0;
        default:
            return 129.0;
    }
}

std::optional<double> UserMessageViewController::heightForHeaderInSection(UITableView&, long) {
    return 35.0;
}

// Compares calendar days, not elapsed time: at 00:01 a message from 23:59 is two minutes old but
// gets its date, while at 23:00 one from 00:01 the same day still counts as today. The answer is
// fixed when the header is built, not updated at midnight.
std::string UserMessageViewController::dayTitle(const QVDate& date) {
    auto text = msgDayText(date);
    return text == msgDayText(qvDateFromSeconds(static_cast<double>(std::time(nullptr)))) ? "今天" : text;
}

UIViewPtr UserMessageViewController::viewForHeaderInSection(UITableView& table, long section) {
    auto header = std::dynamic_pointer_cast<QVDateHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kDayHeaderReuseId));
    if (!header) {
        header = std::make_shared<QVDateHeaderView>(kDayHeaderReuseId);
    }
    const auto& group = allItems[static_cast<std::size_t>(section)];
    // front() needs a group with at least one message, which is why deleteAction drops a section
    // that it has emptied.
    if (auto time = group.front()->time()) {
        header->setDate(dayTitle(*time));
    } else {
        // A reused header still holds its former date, so an undated group has to clear it
        // explicitly.
        header->setDate(std::nullopt);
    }
    return header;
}

// Only cells on screen need an update in place; the others take their state from the message and
// isEditing when cellForRowAtIndexPath prepares them.
void UserMessageViewController::forEachVisibleCell(
    const std::function<void(UserMsgBaseTableViewCell&)>& action) {
    for (const auto& visible : tableView->visibleCells()) {
        if (auto cell = std::dynamic_pointer_cast<UserMsgBaseTableViewCell>(visible)) {
            action(*cell);
        }
    }
}

// A tap opens the player outside edit mode, for types 2, 3 and 5 only, and toggles the selection
// inside it.
void UserMessageViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<UserMsgBaseTableViewCell>(table.cellForRowAtIndexPath(indexPath));
    auto message = cell ? cell->model() : nullptr;
    if (!message) {
        return;
    }
    if (!isEditing) {
        auto type = message->type();
        if (type == 2 || type == 3 || type == 5) {
            jumpToPlayVC(message);
        }
        return;
    }
    message->isSelected = !message->isSelected;
    cell->beSelected = message->isSelected;
    cell->setEditStatus(true, false);
    // Both results are recomputed over all sections, not just the visible rows. With two of three
    // messages selected, isSelectAll ends up false and any true, so deleting is allowed but the
    // bar does not show everything as selected.
    isSelectAll = true;
    bool any = false;
    for (const auto& group : allItems) {
        for (const auto& m : group) {
            isSelectAll = isSelectAll && m->isSelected;
            any = any || m->isSelected;
        }
    }
    // There is no bar when the editing state comes from a swipe.
    if (menuView) {
        menuView->setAllSelected(isSelectAll);
        menuView->setCanDelete(any);
    }
    if (message->isSelected) {
        toDel.push_back(message);
    } else if (auto found = std::find(toDel.rbegin(), toDel.rend(), message); found != toDel.rend()) {
        // The search runs from the back, and erase needs a forward iterator. The base of a reverse
        // iterator lies one element further on, hence the step first: in {a, b, c} with b found,
        // found.base() is at c and std::next(found).base() is at b.
        toDel.erase(std::next(found).base());
    }
}

std::vector<UIViewPtr> UserMessageViewController::menuForRowAtIndexPath(QVTableView&,
                                                                        const NSIndexPath& indexPath) {
    // Rows offer no swipe menu during editing, when taps select messages instead.
    if (isEditing) {
        return {};
    }
    deleteIndexPath = indexPath;
    return {deleteBtn};
}

// Removes the swiped row from the store and from allItems directly, without reading the store
// again.
void UserMessageViewController::deleteAction() {
    isEditing = false;
    editButton->setTitle("编辑", UIControlStateNormal);
    if (!deleteIndexPath) {
        return;
    }
    auto section = static_cast<std::size_t>(deleteIndexPath->section());
    auto row = static_cast<std::size_t>(deleteIndexPath->row());
    // Cleared before the work, so a second tap finds no path and deletes nothing.
    deleteIndexPath.reset();
    // The path was noted when the menu opened; if the list has shrunk since, it may point past the
    // end.
    if (section >= allItems.size() || row >= allItems[section].size()) {
        return;
    }
    // The message is handed to the store while allItems still holds it; the erase below
    // invalidates this position.
    UserMsgStore::deleteData(allItems[section][row], nullptr);
    allItems[section].erase(allItems[section].begin() + static_cast<long>(row));
    if (allItems[section].empty()) {
        allItems.erase(allItems.begin() + static_cast<long>(section));
    }
    tableView->reloadData();
}

void UserMessageViewController::jumpToPlayVC(const std::shared_ptr<UseMsg>& message) {
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto player = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.cid = message->category_id();
    data.gvid = message->vid();
    data.gaid = message->aid();
    static const QVFeedItemContentType kinds[] = {
        QVFeedItemContentType::Album, QVFeedItemContentType::Album,   QVFeedItemContentType::Video,
        QVFeedItemContentType::Star,  QVFeedItemContentType::Subject, QVFeedItemContentType::Rank,
        QVFeedItemContentType::Live};
    auto kind = message->content_type();
    // The stored number is an index into kinds: 2 gives Video and 6 gives Live. Anything outside 0
    // to 6, such as -1 or 7, falls back to Album, and so does a message without the attribute,
    // since it reads as 0.
    data.type = kind >= 0 && kind <= 6 ? kinds[kind] : QVFeedItemContentType::Album;
    data.refPageId = "00S0020016";
    player->parameterData = data;
    navigation->pushViewController(player, true);
}

// Entering only shows the bar and switches the cells, as leaving has already wiped the selection
// from the messages, toDel and isSelectAll. Leaving also serves as the cancel of a swipe, when
// there is no bar to remove.
void UserMessageViewController::switchEditing() {
    if (!isEditing) {
        showMenu();
        forEachVisibleCell([](UserMsgBaseTableViewCell& cell) {
            cell.beSelected = false;
            cell.setEditStatus(true, false);
        });
        isEditing = true;
        editButton->setTitle("取消", UIControlStateNormal);
        return;
    }
    hideMenu();
    for (const auto& group : allItems) {
        for (const auto& m : group) {
            m->isSelected = false;
        }
    }
    toDel.clear();
    forEachVisibleCell([](UserMsgBaseTableViewCell& cell) { cell.setEditStatus(false, false); });
    isSelectAll = false;
    isEditing = false;
    editButton->setTitle("编辑", UIControlStateNormal);
}

// Leaves edit mode like switchEditing does but does not touch toDel; deleteSelected empties that
// list itself before calling this.
void UserMessageViewController::setNormalStatus() {
    isEditing = false;
    editButton->setTitle("编辑", UIControlStateNormal);
    hideMenu();
    for (const auto& group : allItems) {
        for (const auto& m : group) {
            m->isSelected = false;
        }
    }
    forEachVisibleCell([](UserMsgBaseTableViewCell& cell) { cell.setEditStatus(false, false); });
    isSelectAll = false;
}

void UserMessageViewController::showMenu() {
    if (!menuView) {
        menuView = QVEditBar::create(CGRect{0, 0, view()->bounds().size.width, 45});
        // A new bar starts with nothing selected; didSelectRowAtIndexPath allows deleting once a
        // message is ticked.
        menuView->setCanDelete(false);
        std::weak_ptr<UserMessageViewController> weak =
            std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
        menuView->selectAllHandler = [weak] {
            if (auto self = weak.lock()) {
                self->selectAll();
            }
        };
        menuView->deleteHandler = [weak] {
            if (auto self = weak.lock()) {
                self->deleteSelected();
            }
        };
    }
    view()->addSubview(menuView);
    // The bar was created at y = 0; this moves it below the navigation bar and the table below the
    // bar.
    layoutTable();
}

void UserMessageViewController::hideMenu() {
    if (menuView) {
        menuView->removeFromSuperview();
        // Dropped, not just hidden, so layoutTable gives its space back to the table and the next
        // showMenu builds a bar without old state.
        menuView.reset();
    }
    layoutTable();
}

// Switches between everything and nothing. With 2 of 5 messages ticked isSelectAll is false, so
// all 5 become selected; the next call clears them all.
void UserMessageViewController::selectAll() {
    bool select = !isSelectAll;
    forEachVisibleCell([select](UserMsgBaseTableViewCell& cell) {
        cell.beSelected = select;
        if (cell.selectButton) {
            cell.selectButton->setSelected(select);
        }
    });
    // Emptied first, so messages already ticked one by one are not listed twice.
    toDel.clear();
    for (const auto& group : allItems) {
        for (const auto& m : group) {
            m->isSelected = select;
            if (select) {
                toDel.push_back(m);
            }
        }
    }
    isSelectAll = select;
}

void UserMessageViewController::deleteSelected() {
    std::weak_ptr<UserMessageViewController> weak =
        std::dynamic_pointer_cast<UserMessageViewController>(shared_from_this());
    if (isSelectAll) {
        UserMsgStore::deleteAllData([weak] {
            if (auto self = weak.lock()) {
                self->setTableViewData();
                self->hideMenu();
            }
        });
        return;
    }
    // The list is rebuilt before setNormalStatus runs, so the reset of isSelected reaches the
    // messages now in allItems. toDel is emptied only here, after the store is done with it.
    UserMsgStore::deleteDatas(toDel, [weak] {
        if (auto self = weak.lock()) {
            self->toDel.clear();
            self->setTableViewData();
            self->setNormalStatus();
        }
    });
}
