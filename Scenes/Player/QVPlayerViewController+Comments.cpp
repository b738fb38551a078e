/*
 * Connects the player page to its comments: the list under the video, the reply bar and the
 * playing of voice comments. setupComments builds the list and bar and makes commentHost_ the
 * delegate of both and of the table, and the remaining methods read commentList, whose sections
 * are numbered as the table's are. A tap on a voice goes to playSpeechSoundComment, which resolves
 * the address through fetchVoice unless it is a local file, and the end of a floor's voice leads
 * to playNextSpeechSoundComment. These methods share one audioPlay, one pending
 * voiceCommentGetRequest and the video's volume, so each path that ends the voices has to give the
 * volume back.
 */
#include "App/API/QVWhetherReadModel.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Comment/QVAudioPlayer.h"
#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVPromptReplyView.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "Scenes/Player/QVPlayerCommentHost.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/UITableView.h"

// The page must already be owned by a shared_ptr, because the host is built from
// shared_from_this(). The table and playerView must exist too, since both are used here without a
// check.
void QVPlayerViewController::setupComments() {
    auto self = std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    commentHost_ = std::make_shared<QVPlayerCommentHost>(self);
    commentList = std::make_shared<QVCommentList>();
    commentList->delegate = commentHost_;
    commentTableView->setDelegate(commentHost_);
    commentTableView->registerClass(
        QVCommentContentCell::kReuseIdentifier,
        [](const std::string& identifier) { return QVCommentContentCell::create(identifier); });
    auto page = view();
    // The bar pins itself to the page, so that it can ride on the keyboard.
    writeCommentView = QVWriteCommentView::create(page);
    writeCommentView->delegate = commentHost_;
    // It shows once the half size has settled.
    writeCommentView->setHidden(true);
    // Under the video, as the table: in the full size the video covers both.
    page->insertSubviewBelow(writeCommentView, playerView);
}

// An empty id is ignored, so the list keeps whatever video it was showing.
void QVPlayerViewController::startCommentList(const std::string& vid) {
    if (commentList && !vid.empty()) {
        commentList->startVideo(vid);
    }
}

// Brings the footer in line with the list's footerAttached and footerEnded. A list replaced as a
// whole gets a new footer, so no loading or ended state is carried over from the old one.
void QVPlayerViewController::syncCommentFooter(bool replaced) {
    if (!commentList || !commentTableView) {
        return;
    }
    if (replaced || !commentList->footerAttached) {
        if (footer) {
            footer->removeFromSuperview();
            footer = nullptr;
        }
    }
    if (!commentList->footerAttached) {
        return;
    }
    if (!footer) {
        // The block holds the list weakly: a footer that outlives its list then does nothing when
        // pulled, instead of keeping the list alive.
        std::weak_ptr<QVCommentList> weakList = commentList;
        footer = MJRefreshFooter::footerWithRefreshingBlock([weakList](MJRefreshComponent&) {
            if (auto list = weakList.lock()) {
                list->requestCommentData(true);
            }
        });
        footer->setTitle(kNoMoreCommentsText, MJRefreshState::NoMoreData);
        footer->attachToScrollView(commentTableView);
        return;
    }
    if (commentList->footerEnded) {
        footer->endRefreshingWithNoMoreData();
    } else {
        // More pages may follow, so an earlier no-more-data state is cleared as well; otherwise
        // the footer would refuse to load again.
        footer->endRefreshing();
        footer->resetNoMoreData();
    }
}

long QVPlayerViewController::commentSectionCount() const {
    // Nothing shows under the video before the album arrives.
    if (!detailsModel) {
        return 0;
    }
    // Two sections remain without a list. The voice methods likewise treat sections below 2 as
    // holding no comment.
    return commentList ? commentList->numberOfSections() : 2;
}

// The table's section indexes commentContentArray directly, without an offset. The row does not
// index the floors directly: floorIndexForRow translates it, because a folded comment shows fewer
// rows than it has floors.
std::shared_ptr<UITableViewCell> QVPlayerViewController::commentFloorCell(UITableView& table,
                                                                          const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVCommentContentCell>(
        table.dequeueReusableCellWithIdentifier(QVCommentContentCell::kReuseIdentifier, indexPath));
    auto section = indexPath.section();
    if (!cell || !commentList || section >= static_cast<long>(commentList->commentContentArray.size())) {
        // The table needs some cell for every row it asks about, so a section past the array
        // yields an unconfigured or blank one.
        return cell ? cell : std::make_shared<UITableViewCell>();
    }
    cell->delegate = commentHost_;
    cell->configure(indexPath, commentList->commentContentArray[static_cast<std::size_t>(section)],
                    commentList->floorIndexForRow(section, indexPath.row()),
                    commentList->numberOfRows(section));
    return cell;
}

void QVPlayerViewController::removeReplyPrompt() {
    if (auto hint = view()->viewWithTag(QVPromptReplyView::kTag)) {
        hint->removeFromSuperview();
    }
}

// replyTo runs first and its refusal ends the call. What follows indexes the section and the floor
// without a range check, and so relies on replyTo having accepted them. headerBool picks the
// comment itself, otherwise the row picks one of its floors.
void QVPlayerViewController::popupCommentsInterface(const NSIndexPath& indexPath, bool headerBool) {
    if (!commentList || !commentList->replyTo(indexPath.section(), indexPath.row(), headerBool)) {
        return;
    }
    const auto& entry = commentList->commentContentArray[static_cast<std::size_t>(indexPath.section())];
    auto answered = headerBool ? entry : (*entry->layersKey)[static_cast<std::size_t>(indexPath.row())];
    auto name = answered->nameKey.value_or("");
    writeCommentView->setPlaceholder("@" + name);
    // In written mode the keyboard is enough to start the answer. Otherwise a hint view with the
    // name is laid over the page.
    if (writeCommentView->isWrittenMode()) {
        writeCommentView->commentTextView->becomeFirstResponder();
        return;
    }
    // The hint is found by its tag, so the earlier one goes first and just one is on the page at a
    // time.
    removeReplyPrompt();
    auto bounds = view()->bounds();
    // The lowest 44 points stay uncovered: on a page 667 high the hint is 623 high.
    view()->addSubview(
        QVPromptReplyView::create({{0, 0}, {bounds.size.width, bounds.size.height - 44}}, name));
}

namespace {

constexpr float kVoiceVideoVolume = 0.2f;

// A voice recorded here, or the prompt's, is a file address; anything else is an id of the voice service.
bool isLocalVoice(const std::string& address) {
    return address.rfind("file", 0) == 0;
}

std::size_t voiceFloorCount(const QVCommentContentRequest_Comments& comment) {
    return comment.layersKey ? comment.layersKey->size() : 0;
}

}  // namespace

void QVPlayerViewController::setVideoVolume(float volume) {
    if (player) {
        player->controlCurrentAPPVolume(volume);
    }
}

// The pending fetch is dropped as well as the running voice, and the video returns to full volume
// whether or not a voice was playing.
void QVPlayerViewController::stopVoiceComments() {
    if (voiceCommentGetRequest) {
        voiceCommentGetRequest->stop();
        voiceCommentGetRequest = nullptr;
    }
    if (audioPlay) {
        audioPlay->stop();
    }
    setVideoVolume(1);
}

// One fetch is pending at a time: a new one stops the one before and takes its place in
// voiceCommentGetRequest. The callback delivered runs only when a file path arrives and the page
// still exists.
void QVPlayerViewController::fetchVoice(const std::string& audioID,
                                        std::function<void(const std::string&)> delivered) {
    if (voiceCommentGetRequest) {
        voiceCommentGetRequest->stop();
    }
    auto request = std::make_shared<QVVoiceCommentGetRequest>();
    // Stored before the start, because the failure branch compares this field with the request it
    // was asked for. The block holds that request weakly, so the request does not keep itself
    // alive through its own block.
    voiceCommentGetRequest = request;
    request->audioID = audioID;
    // A voice that cannot be fetched plays nothing and says nothing; with no voice playing, the video has
    // its whole volume back, unless a later fetch has taken this one's place.
    request->startWithCompleteBlock([weak = weakSelf(), delivered = std::move(delivered),
                                     asked = std::weak_ptr<QVVoiceCommentGetRequest>(request)](
                                        std::optional<std::string> filePath, std::shared_ptr<Error>) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (filePath) {
            delivered(*filePath);
        } else if (self->voiceCommentGetRequest && self->voiceCommentGetRequest == asked.lock()) {
            self->setVideoVolume(1);
        }
    });
}

// Plays or stops the voice behind a tapped button. Rows below the floor count are floors, and the
// row equal to the count is the comment's own voice: with 3 floors, rows 0 to 2 are floors and row
// 3 is the comment. That last row is accepted only when the comment's typeKey is 1.
void QVPlayerViewController::playSpeechSoundComment(UIButton& tapped, const NSIndexPath& indexPath) {
    long section = indexPath.section();
    long row = indexPath.row();
    if (!commentList || section < 2 ||
        section >= static_cast<long>(commentList->commentContentArray.size())) {
        return;
    }
    auto entry = commentList->commentContentArray[static_cast<std::size_t>(section)];
    auto floors = static_cast<long>(voiceFloorCount(*entry));
    bool own = row == floors;
    if (row < 0 || row > floors || (own && entry->typeKey.value_or(0) != 1)) {
        return;
    }
    auto target = own ? entry : (*entry->layersKey)[static_cast<std::size_t>(row)];
    // The handlers set below run long after the tap, so they share ownership of the button rather
    // than keep a reference to it.
    auto button = std::static_pointer_cast<UIButton>(tapped.shared_from_this());
    if (!audioPlay) {
        audioPlay = std::make_shared<QVAudioPlayer>();
    }
    // A selected button means its voice is playing, so this tap is a stop and nothing new starts.
    if (button->isSelected()) {
        audioPlay->stop();
        setVideoVolume(1);
        target->playingKey = false;
        return;
    }
    if (target->typeKey.value_or(0) != 1) {
        return;
    }
    // The running voice is stopped while its own handlers are still installed, before start
    // replaces them with those of the new voice.
    audioPlay->stop();
    // A voice with nothing to play leaves no voice playing.
    if (!target->soundUrlKey) {
        setVideoVolume(1);
        return;
    }
    // The video is turned down before the fetch, not when the voice starts. This is why a failed
    // fetch has to restore the volume in fetchVoice.
    setVideoVolume(kVoiceVideoVolume);
    auto weak = weakSelf();
    // One starter serves both cases: it runs at once for a local file, or later from fetchVoice.
    // The page may be gone by then, hence the weak reference.
    auto start = [weak, button, target, indexPath, own](const std::string& file) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->audioPlay->urlString = file;
        self->audioPlay->completeHandler = [weak, button, target, indexPath, own] {
            button->setSelected(false);
            target->playingKey = false;
            if (auto page = weak.lock()) {
                // A comment's own voice ends the playing, while a floor's voice goes on to the
                // next floor and leaves the video turned down for it.
                own ? page->setVideoVolume(1) : page->playNextSpeechSoundComment(indexPath);
            }
        };
        // A stop neither continues the chain nor touches the volume; the code that calls stop
        // decides about the volume.
        self->audioPlay->stopHandler = [button, target] {
            button->setSelected(false);
            target->playingKey = false;
        };
        target->playingKey = true;
        self->audioPlay->play();
        button->setSelected(true);
    };
    const auto& address = *target->soundUrlKey;
    if (isLocalVoice(address)) {
        start(address);
    } else {
        fetchVoice(address, start);
    }
}

// Walks on through the floors of one comment, calling itself past those that are not voices. If
// row 0 has ended, floor 1 has another typeKey and floor 2 is a voice, the call for floor 1 leads
// straight to floor 2. The walk ends after the last floor and does not go on to the comment's own
// voice.
void QVPlayerViewController::playNextSpeechSoundComment(const NSIndexPath& played) {
    long section = played.section();
    if (!commentList || !audioPlay || section < 2 ||
        section >= static_cast<long>(commentList->commentContentArray.size())) {
        return;
    }
    auto entry = commentList->commentContentArray[static_cast<std::size_t>(section)];
    auto floors = static_cast<long>(voiceFloorCount(*entry));
    long next = played.row() + 1;
    if (next >= floors) {
        setVideoVolume(1);
        return;
    }
    auto nextPath = NSIndexPath::indexPathForRow(next, section);
    auto floor = (*entry->layersKey)[static_cast<std::size_t>(next)];
    if (floor->typeKey.value_or(0) != 1) {
        playNextSpeechSoundComment(nextPath);
        return;
    }
    // A voice floor with nothing to play ends the chain, and no voice plays any more.
    if (!floor->soundUrlKey) {
        setVideoVolume(1);
        return;
    }
    // The row that shows this floor, when it is on screen: the folded form shows the last floor in row 3
    // and none of the floors between.
    std::shared_ptr<QVCommentContentCell> cell;
    bool folded = floors > static_cast<long>(QVCommentList::kFoldedPast) && !entry->openKey;
    long shownRow = folded && next == floors - 1 ? 3 : next;
    // The row counts only if it really shows this floor. In a folded comment of 10 floors, floor 9
    // is looked up in row 3, while a hidden floor such as 5 fails this test and plays without a
    // button.
    if (commentList->floorIndexForRow(section, shownRow) == next) {
        cell = std::dynamic_pointer_cast<QVCommentContentCell>(
            commentTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(shownRow, section)));
    }
    std::shared_ptr<UIButton> button;
    // There is no cell while the row is off screen. The voice then still plays, and the handlers
    // below check for the missing button.
    if (cell && cell->soundView) {
        cell->soundView->setReadBool(true);
        button = cell->soundView->playButton;
    }
    auto weak = weakSelf();
    auto start = [weak, button, nextPath](const std::string& file) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->audioPlay->urlString = file;
        self->audioPlay->completeHandler = [weak, button, nextPath] {
            if (button) {
                button->setSelected(false);
            }
            if (auto page = weak.lock()) {
                page->playNextSpeechSoundComment(nextPath);
            }
        };
        self->audioPlay->play();
        if (button) {
            button->setSelected(true);
        }
    };
    const auto& address = *floor->soundUrlKey;
    if (isLocalVoice(address)) {
        start(address);
        return;
    }
    if (floor->commentIdKey) {
        // Only a fetched voice with an id gets here, as a local file has already returned above.
        QVWhetherReadModel::addItem(*floor->commentIdKey);
    }
    fetchVoice(address, start);
}

// Plays a voice by its id alone, with no button to mark and no change to the video's volume. The
// player is created when the file arrives, so a failed fetch creates none.
void QVPlayerViewController::playVoiceCommentWithID(const std::string& audioID) {
    fetchVoice(audioID, [weak = weakSelf()](const std::string& file) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!self->audioPlay) {
            self->audioPlay = std::make_shared<QVAudioPlayer>();
        }
        self->audioPlay->stop();
        self->audioPlay->urlString = file;
        self->audioPlay->play();
    });
}
