/*
 * Lists the live programmes or channels of one chosen group in folding sections, and turns a tap
 * on a row into playing, replaying, reserving or cancelling. Choosing a group clears the sections
 * and requests today's list; the reply is handed to the main loop and dropped if the group has
 * changed meanwhile. A reply for today builds the sections, and one for another date fills the
 * single section the user opened. currentChannel decides the request, the date format and the row
 * height, so the sections have to be emptied whenever it changes.
 */
#include "Scenes/Live/QVLiveListViewController.h"

#include "App/API/Models/OrderItem.h"
#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVLiveListResponse.h"
#include "App/Error+QV.h"
#include "App/UIViewController+QV.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIBarButtonItem+QV.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Live/QVFetchLiveListCommand.h"
#include "Scenes/Live/QVLiveListCells.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveReplayStreamController.h"
#include "Scenes/Live/QVLiveStat.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Gives null once the page is gone, so each callback tests the result before using it. The static
// cast holds because the weak pointers passed in are made from this class's own
// shared_from_this().
std::shared_ptr<QVLiveListViewController> liveListSelf(const std::weak_ptr<UIViewController>& weak) {
    return std::static_pointer_cast<QVLiveListViewController>(weak.lock());
}

}  // namespace

QVLiveListViewController::QVLiveListViewController() : statusImages(liveStatusImages()) {}

QVLiveListViewController::~QVLiveListViewController() {
    // requestList() registers this page as an observer by its plain address, so the registrations
    // must go before the address becomes invalid.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The first group is divided by day and the others by month: 5 March 2024 becomes "20240305" or
// "202403".
std::string QVLiveListViewController::dateFormatOf(long group) {
    return group == 0 ? "yyyyMMdd" : "yyyyMM";
}

// Follows the current group's format, so the text can change with the group on the same day. It
// serves both as the date to request and as the mark by which fetchComplete() recognises a whole
// list.
std::string QVLiveListViewController::todayText() const {
    return DateFormatter(dateFormatOf(currentChannel)).stringFromDate(QVOrderController::now());
}

void QVLiveListViewController::viewDidLoad() {
    setTitle("全部直播");
    // The page owns the controls that store these handlers; a strong pointer inside them would
    // form a cycle and keep the page alive for good.
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    navigationItem()->leftBarButtonItems = navigationBackButtonItems(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = liveListSelf(weakSelf)) {
                self->back();
            }
        },
        "");
    view()->setBackgroundColor(UIColor::whiteColor());
    double width = UIScreen::mainScreen().bounds().size.width;

    channelSegment = std::make_shared<UISegmentedControl>(channels);
    auto tint = UIColor::colorWithHexString("#c5242b");
    auto background = UIColor::colorWithHexString("#f3f3f3");
    NSTextAttributes normal;
    normal.foregroundColor = UIColor::colorWithHexString("#666666");
    normal.font = UIFont::systemFontOfSize(15);
    channelSegment->setTitleTextAttributes(normal, UIControlStateNormal);
    NSTextAttributes selected = normal;
    selected.foregroundColor = tint;
    channelSegment->setTitleTextAttributes(selected, UIControlStateSelected);
    channelSegment->setBackgroundImage(imageWithColor(*background, {1, 1}), UIControlStateNormal);
    // The chosen group: the bar colour with a 1-point underline of the tint along its bottom.
    CGContext underlined({1, 44}, true, 1);
    underlined.setFillColor(*background);
    underlined.fillRect({0, 0, 1, 44});
    underlined.setFillColor(*tint);
    underlined.fillRect({0, 43, 1, 1});
    channelSegment->setBackgroundImage(underlined.makeImage(), UIControlStateHighlighted);
    channelSegment->setBackgroundImage(underlined.makeImage(), UIControlStateSelected);
    // A separator 28 points high with 8 points of the bar colour above and below, which together
    // fill the 44-point bar.
    CGContext divider({1, 44}, true, 1);
    divider.setFillColor(*background);
    divider.fillRect({0, 0, 1, 44});
    divider.setFillColor(*UIColor::colorWithHexString("#d5d5d5"));
    divider.fillRect({0, 8, 1, 28});
    channelSegment->setDividerImage(divider.makeImage(), UIControlStateNormal, UIControlStateNormal);
    channelSegment->setFrame({0, 0, width, 44});
    // Set before the handler is attached, so the opening choice cannot start a request of its own
    // beside the one at the end of this method.
    channelSegment->setSelectedSegmentIndex(currentChannel);
    channelSegment->addTarget(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = liveListSelf(weakSelf)) {
                self->channelSelected();
            }
        },
        UIControlEventValueChanged);
    view()->addSubview(channelSegment);

    // A starting frame for a page without a bar above it; placeBelowBar() moves both the group bar
    // and the table later.
    tableView = std::make_shared<UITableView>(CGRect{0, 44, width, view()->frame().size.height - 44});
    tableView->registerClass<QVLiveSportsCell>(QVLiveSportsCell::kReuseIdentifier);
    tableView->registerClass<QVLiveSportsVSCell>(QVLiveSportsVSCell::kReuseIdentifier);
    tableView->registerClass<QVLiveChannelCell>(QVLiveChannelCell::kReuseIdentifier);
    tableView->registerClassForHeaderFooterView<QVLiveSectionHeaderView>(
        QVLiveSectionHeaderView::kReuseIdentifier);
    auto self = shared_from_this();
    // This constructor makes a pointer to one interface of the page that shares the page's
    // existing count. A fresh shared pointer from this would be a second owner and delete the page
    // twice.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    view()->addSubview(tableView);

    // Day words are found by comparing date texts, so they are made in the format of the opening
    // group and before its first reply can arrive.
    dateAlias = makeDateAliases(QVOrderController::now(), dateFormatOf(currentChannel));
    requestList(todayText());
}

void QVLiveListViewController::viewDidLayoutSubviews() {
    placeBelowBar();
}

void QVLiveListViewController::placeBelowBar() {
    // Nothing of this screen lies under the navigation bar; the headless navigation controller gives the
    // page its whole bounds, so the group bar and the table start below a shown bar here.
    double top = 0;
    // A missing or hidden bar leaves the offset at 0. With a bar that ends at 64 in a view 568
    // points high, the group bar starts at 64 and the table at 108, with 460 points left for it.
    if (auto navigation = navigationController(); navigation && !navigation->isNavigationBarHidden()) {
        top = CGRectGetMaxY(navigation->navigationBar()->frame());
    }
    double width = UIScreen::mainScreen().bounds().size.width;
    // The group bar and the table are null until viewDidLoad() has made them, and this method may
    // be called from a layout pass.
    if (channelSegment) {
        channelSegment->setFrame({0, top, width, 44});
    }
    if (tableView) {
        tableView->setFrame({0, top + 44, width, view()->frame().size.height - top - 44});
    }
}

void QVLiveListViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    placeBelowBar();
    // The page holds the stream controller of whatever it opened last; coming back into view is
    // the moment it lets go.
    streamController = nullptr;
    uploadLivePageExplosure(currentChannel);
}

void QVLiveListViewController::back() {
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void QVLiveListViewController::requestList(const std::string& date) {
    // An error view from an earlier attempt would otherwise cover the rows that this request may
    // bring.
    if (errorView) {
        errorView->removeFromSuperview();
        errorView = nullptr;
    }
    MBProgressHUD::showHUDAddedTo(view(), true);
    auto command = std::make_shared<QVFetchLiveListCommand>();
    // The request counts groups from 1 while the segments count from 0, so the first group asks
    // for "1". fetchComplete() compares the same text to learn which group a reply belongs to.
    command->cid = std::to_string(currentChannel + 1);
    command->date = date;
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    command->listenForMyCompletion(this, [weakSelf](const Notification& notification) {
        // Views must be changed on the main loop, wherever the notification is delivered. It is
        // captured by copy because the reference ends with this callback, and the page weakly
        // because it may be closed before the posted work runs.
        RunLoop::main().post([weakSelf, notification] {
            if (auto self = liveListSelf(weakSelf)) {
                self->fetchComplete(notification);
            }
        });
    });
    // Queued after the listener is in place, so that even an immediate completion is heard.
    command->enqueueOperation();
}

void QVLiveListViewController::fetchComplete(const Notification& notification) {
    // Done before any test, so that a reply which is then ignored still takes its progress view
    // down.
    MBProgressHUD::hideHUDForView(view(), false);
    auto command = std::dynamic_pointer_cast<QVFetchLiveListCommand>(notification.objectAs<BaseCommand>());
    if (!command) {
        return;
    }
    // A reply of a group left while it was under way belongs to no section of the current one.
    if (command->cid != std::to_string(currentChannel + 1)) {
        return;
    }
    if (command->status == 1) {
        // Today's date is what the opening request and a group change ask for, and their replies
        // carry all section titles. Another date comes from opening a single section.
        if (command->date == todayText()) {
            applyWholeList(command->results);
        } else {
            applyOneDate(command->results, command->date);
        }
    } else if (command->status == -1) {
        showError(command);
    }
}

// Turns a date into its day word for display; a date without one is returned as it is and becomes
// the title itself.
std::string QVLiveListViewController::aliasOf(const std::string& date) const {
    for (const auto& alias : dateAlias) {
        if (alias.date == date) {
            return alias.alias.value_or("");
        }
    }
    return date;
}

// The reverse of aliasOf(). A section keeps its title and no separate date, so the date needed for
// a request or a comparison has to be recovered from it; a title that is no day word is taken as
// the date.
std::string QVLiveListViewController::dateOf(const QVLiveSection& section) const {
    for (const auto& alias : dateAlias) {
        if (alias.alias == section.title) {
            return alias.date.value_or("");
        }
    }
    return section.title;
}

// Reservations are kept on the device, so each loaded list is matched against the stored orders by
// id. The shared items themselves are changed, and later readers such as liveItemState() see the
// new status.
void QVLiveListViewController::markReservations(const std::vector<std::shared_ptr<QVLiveItem>>& items) {
    auto context = CoreDataStack::defaultContext();
    // Without a store the items keep the status they arrived with.
    if (!context) {
        return;
    }
    auto stored = context->findAll<OrderItem>();
    for (const auto& item : items) {
        for (const auto& row : stored) {
            // Only status 1 gives way to 6; an item with any other status keeps it even when an
            // order for it is stored.
            if (item && row->id() == item->id && item->status == 1) {
                item->status = 6;
            }
        }
    }
}

void QVLiveListViewController::applyWholeList(const std::any& results) {
    // The pointer form of any_cast yields null for another type instead of throwing. This lets the
    // reply's own type choose between dated pages here and station lists below.
    if (auto list = std::any_cast<std::shared_ptr<QVLiveListResponse>>(&results); list && *list) {
        const auto& reply = **list;
        if (!reply.page_titles) {
            return;
        }
        std::optional<NSIndexPath> target;
        auto today = todayText();
        for (const auto& pageTitle : *reply.page_titles) {
            auto section = std::make_shared<QVLiveSection>();
            section->title = aliasOf(pageTitle);
            // The rows in this reply belong to today's page. Sections for other dates receive no
            // items, which sectionFoldHandler() takes as the sign that they still have to be
            // fetched.
            if (dateOf(*section) == today) {
                // Missing rows become an empty list, not an unset one, so the section counts as
                // loaded and a tap folds it.
                section->items = reply.rows.value_or(std::vector<std::shared_ptr<QVLiveItem>>{});
                markReservations(*section->items);
                section->foldFlag = false;
                // The section is not pushed yet, so the present size is the index it will get:
                // with two sections before it, the target is section 2. Nothing is scrolled when
                // it comes first or has no row 0 to scroll to.
                if (!sections.empty() && !section->items->empty()) {
                    target = NSIndexPath::indexPathForRow(0, static_cast<long>(sections.size()));
                }
            }
            sections.push_back(section);
        }
        tableView->reloadData();
        // Scrolling has to wait for the reload, since the table does not know the new section
        // before it.
        if (target) {
            tableView->scrollToRowAtIndexPath(*target, UITableViewScrollPosition::Top, true);
        }
        return;
    }
    if (auto stations = std::any_cast<std::shared_ptr<QVLiveListChannelResponse>>(&results);
        stations && *stations && (*stations)->rows) {
        const auto& rows = *(*stations)->rows;
        // The order of the pairs is the order on screen. Pointers spare a copy of each list; a
        // missing list gets no section, while an empty one still shows its header.
        for (const auto& [list, title] :
             {std::pair{&rows.cctv, "央视台"}, std::pair{&rows.satellite, "卫视台"},
              std::pair{&rows.hd, "高清台"}}) {
            if (*list) {
                auto section = std::make_shared<QVLiveSection>();
                section->title = title;
                section->items = **list;
                section->foldFlag = false;
                sections.push_back(section);
            }
        }
        tableView->reloadData();
    }
}

// Fills the section whose date was requested and leaves the rest as they are. A reply of another
// type, or a date that matches no section, changes nothing.
void QVLiveListViewController::applyOneDate(const std::any& results, const std::string& date) {
    auto list = std::any_cast<std::shared_ptr<QVLiveListResponse>>(&results);
    if (!list || !*list) {
        return;
    }
    for (const auto& section : sections) {
        if (dateOf(*section) == date) {
            section->items = (*list)->rows.value_or(std::vector<std::shared_ptr<QVLiveItem>>{});
            markReservations(*section->items);
            // The request came from a tap on a section without rows, so its arrival opens that
            // section.
            section->foldFlag = false;
            tableView->reloadData();
            return;
        }
    }
}

void QVLiveListViewController::showError(const std::shared_ptr<BaseCommand>& command) {
    // A failure the transfer did not cause still gets an error view while nothing is listed, so that an
    // empty list never looks like one that is still loading.
    auto error = command->error;
    if (!error && sections.empty()) {
        error = initWithMsg(command->reason.value_or("fetch live list failured"));
    }
    auto fresh = createErrorView(*this, error);
    // With nothing to show, an earlier error view stays where it is.
    if (!fresh) {
        return;
    }
    if (errorView) {
        errorView->removeFromSuperview();
    }
    errorView = fresh;
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    // The handler is stored in the error view itself, so it refers to that view weakly to avoid a
    // cycle.
    std::weak_ptr<QVNetworkErrorView> weakError = fresh;
    fresh->setRefreshHandler([weakSelf, weakError] {
        if (auto self = liveListSelf(weakSelf)) {
            if (auto shown = weakError.lock()) {
                shown->removeFromSuperview();
            }
            self->requestList(self->todayText());
        }
    });
    view()->addSubview(fresh);
    // The error view was just added on top; raising the group bar keeps it within reach for
    // choosing another group.
    view()->bringSubviewToFront(channelSegment);
}

// The new group is stored first because todayText() and requestList() both read it. The table is
// reloaded while empty, so that rows of the former group are not measured or drawn by the rules of
// the new one.
void QVLiveListViewController::channelSelected() {
    currentChannel = channelSegment->selectedSegmentIndex();
    sections.clear();
    tableView->reloadData();
    requestList(todayText());
    uploadLivePageExplosure(currentChannel);
}

void QVLiveListViewController::sectionFoldHandler(long index) {
    // The index comes from a button's tag, and a tap may reach here after the list has shrunk.
    if (index < 0 || index >= static_cast<long>(sections.size())) {
        return;
    }
    auto& section = *sections[static_cast<std::size_t>(index)];
    // A loaded section just folds or unfolds without a request. One without items is fetched, and
    // applyOneDate() then unfolds it.
    if (section.items) {
        section.foldFlag = !section.foldFlag;
        tableView->reloadData();
        return;
    }
    requestList(dateOf(section));
}

long QVLiveListViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(sections.size());
}

long QVLiveListViewController::numberOfRowsInSection(UITableView&, long index) {
    const auto& section = *sections.at(static_cast<std::size_t>(index));
    // Folded and not yet loaded sections both report no rows. This is what lets
    // cellForRowAtIndexPath() read the items without testing for them.
    return section.foldFlag || !section.items ? 0 : static_cast<long>(section.items->size());
}

std::optional<double> QVLiveListViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    // The fourth group holds channels, whose picture needs 10 + 83 + 10 = 103 points. In the
    // 66-point row the 20-point state icon at 23 sits in the middle.
    return currentChannel == 3 ? 103 : 66;
}

std::optional<double> QVLiveListViewController::heightForHeaderInSection(UITableView&, long) {
    return 44;
}

UIViewPtr QVLiveListViewController::viewForHeaderInSection(UITableView& table, long index) {
    auto header = std::dynamic_pointer_cast<QVLiveSectionHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(QVLiveSectionHeaderView::kReuseIdentifier));
    if (!header) {
        return nullptr;
    }
    const auto& section = *sections.at(static_cast<std::size_t>(index));
    header->titleLabel->setText(section.title);
    // Headers are reused for different sections, so the handler reads the index from the tag at
    // the time of the tap instead of capturing it.
    header->foldButton->tag = index;
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    header->foldButton->addTarget(
        weakSelf,
        [weakSelf](UIControl& button) {
            if (auto self = liveListSelf(weakSelf)) {
                self->sectionFoldHandler(button.tag);
            }
        },
        UIControlEventTouchUpInside, "sectionFoldHandler:");
    header->setFold(section.foldFlag);
    return header;
}

UITableViewCellPtr QVLiveListViewController::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    const auto& item = *sections.at(static_cast<std::size_t>(indexPath.section()))
                            ->items->at(static_cast<std::size_t>(indexPath.row()));
    // The item's own id chooses the kind of row, not the group; the same -1 as in the hall
    // separates programmes from channels.
    if (item.channelId != -1) {
        auto cell = std::static_pointer_cast<QVLiveChannelCell>(
            table.dequeueReusableCellWithIdentifier(QVLiveChannelCell::kReuseIdentifier, indexPath));
        cell->reset();
        auto placeholder = imageWithName("default_small");
        if (item.poster.empty()) {
            cell->programImageView->setImage(placeholder);
        } else {
            WebImageLoader::sharedLoader()->setImageWithURL(cell->programImageView, item.poster, placeholder);
        }
        cell->cursorView->setImage(imageWithName("15-22直播箭头"));
        cell->channelLabel->setText(item.channelName);
        if (!item.programs || item.programs->empty()) {
            cell->programLabel->setText("暂时获取不到节目名称");
        } else {
            const auto& programs = *item.programs;
            // A null first entry gives an empty line, unlike a missing or empty list, which gives
            // the substitute text.
            cell->programLabel->setText(programs[0] ? programs[0]->title : "");
            // Written for exactly two programmes, as the start time, a space and the title; in
            // other cases the line stays blank after reset().
            if (programs.size() == 2 && programs[1]) {
                cell->nextProgramLabel->setText(liveDateTimeText(programs[1]->beginTime).time + " " +
                                                programs[1]->title);
            }
        }
        return cell;
    }
    auto cell = std::static_pointer_cast<QVLiveSportsCell>(
        table.dequeueReusableCellWithIdentifier(QVLiveSportsCell::kReuseIdentifier, indexPath));
    cell->reset();
    cell->subtitleLabel->setText(item.typeName);
    cell->titleLabel->setText(item.title);
    auto when = liveDateTimeText(item.beginTime);
    // Sections of the first group are single days, so the row drops the date and moves the time up
    // from 28 to 19. Both branches set the hidden flag and the offset, because reset() leaves them
    // and a reused row may come from another group.
    if (currentChannel == 0) {
        cell->dateLabel->setHidden(true);
        cell->setBeginTimeTop(19);
        cell->beginTimeLabel->setText(when.time);
        cell->contentView()->layoutIfNeeded();
    } else {
        cell->dateLabel->setHidden(false);
        cell->dateLabel->setText(when.date);
        cell->setBeginTimeTop(28);
        cell->beginTimeLabel->setText(when.time);
    }
    if (auto state = liveItemState(item.status)) {
        auto style = liveStatusStyle(*state, statusImages);
        cell->statusImageView->setImage(style.image);
        cell->statusLabel->setText(style.title);
        cell->statusLabel->setTextColor(style.color);
        // The title takes the badge's colour while the programme is playing, and the other states
        // set the grey again so that a reused row does not keep it.
        cell->titleLabel->setTextColor(
            *state == QVLiveItemState::Playing ? style.color : UIColor::colorWithHexString("#444444"));
    }
    return cell;
}

std::string QVLiveListViewController::programmeTitle(const QVLiveItem& item) const {
    // The first group requests cid "1", and as with cid 1 in the hall's cells its programmes are
    // named by level2, the others by level1.
    return (currentChannel == 0 ? item.level2 : item.level1) + " " + item.title;
}

void QVLiveListViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    // The table may have no cell for the row, hence the test; clearing the selection at once keeps
    // the row from staying highlighted.
    if (auto cell = table.cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, false);
    }
    // Copies the shared pointer, so the item outlives any change to the sections while the tap is
    // handled.
    auto item = sections.at(static_cast<std::size_t>(indexPath.section()))
                    ->items->at(static_cast<std::size_t>(indexPath.row()));
    QVStatManager::defaultStat().pageviewClick(liveStationPageId(currentChannel), indexPath.section(), "-",
                                               {{"live_id", item->id}});
    // A channel is played whatever its status says; the states below concern programmes alone.
    if (item->channelId != -1) {
        playLive(item);
        return;
    }
    auto state = liveItemState(item->status);
    if (!state) {
        return;
    }
    switch (*state) {
        case QVLiveItemState::Playing:
            playLive(item);
            break;
        case QVLiveItemState::Finished:
            // A finished programme without a recording id has nothing to replay yet, so the user
            // is asked to come back later.
            if (item->recordingId.empty()) {
                showToastMessage("转码中，请稍后观看", view(), 2);
            } else {
                playReplay(item);
            }
            break;
        case QVLiveItemState::Unstart:
            // A refused reservation shows no message here and leaves the table as it is; after a
            // successful one the reload draws the badge from the item's status again.
            if (QVOrderController::shared()->reserve(item)) {
                table.reloadData();
                showToastMessage("预约成功", view(), 2);
            }
            break;
        case QVLiveItemState::Reservation:
            QVOrderController::shared()->cancelOrders({item});
            table.reloadData();
            showToastMessage("取消预约成功", view(), 2);
            break;
        // A tap on these does nothing. They are spelled out instead of using a default, so that a
        // compiler can warn when a new state is added.
        case QVLiveItemState::Delay:
        case QVLiveItemState::Cancel:
            break;
    }
}

void QVLiveListViewController::playLive(const std::shared_ptr<QVLiveItem>& item) {
    // Kept in the page as well as handed to the live page; viewWillAppear() drops this hold when
    // the list is shown again.
    streamController = QVLiveStreamController::create(item);
    QVLivePageConfig config;
    config.isLive = true;
    config.sizeAdjustable = false;
    config.needMoreFeature = false;
    std::string title;
    if (item->channelId != -1) {
        title = item->channelName;
        // The current programme is added to the channel's name when there is one; otherwise the
        // name stands alone, without a trailing space.
        if (item->programs && !item->programs->empty() && item->programs->front()) {
            title += " " + item->programs->front()->title;
        }
    } else {
        title = programmeTitle(*item);
    }
    openLivePage(shared_from_this(), item, title, config, streamController);
}

// Reached from a tap on a finished programme that has a recording id. It shares streamController
// with playLive(), so whichever was opened last replaces the other.
void QVLiveListViewController::playReplay(const std::shared_ptr<QVLiveItem>& item) {
    streamController = std::make_shared<QVLiveReplayStreamController>(item);
    QVLivePageConfig config;
    config.isLive = false;
    config.sizeAdjustable = false;
    config.needMoreFeature = false;
    openLivePage(shared_from_this(), item, programmeTitle(*item), config, streamController);
}
