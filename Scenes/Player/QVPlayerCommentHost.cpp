/*
 * Connects the comment list, its cells and the writing bar with the player page. The page is held
 * weakly: calls that need it lock it first and do nothing, or return a neutral value, once it is
 * gone. Table sections 0 and 1 belong to the album part; from section 2 on, the section number is
 * itself the index into commentContentArray, without an offset. The header, footer and height
 * methods choose between the same cases and must be changed together. Recording a voice comment
 * pauses the video, and the sending, cancelling and ending calls undo that in different parts.
 */
#include "Scenes/Player/QVPlayerCommentHost.h"

#include "App/UtilHelper.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Comment/QVCommentFooterView.h"
#include "Scenes/Comment/QVCommentHeaderView.h"
#include "Scenes/Comment/QVEmptyCommentView.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "platform/uikit/UITableView.h"

void QVPlayerCommentHost::commentListChanged() {
    if (auto page = page_.lock(); page && page->commentTableView) {
        page->commentTableView->reloadData();
    }
}

void QVPlayerCommentHost::commentListMessage(const std::string& text) {
    if (auto page = page_.lock(); page && !text.empty()) {
        showToastMessage(text, page->view(), 1);
    }
}

void QVPlayerCommentHost::commentListCountTitle(const std::string& title) {
    if (auto page = page_.lock();
        page && page->bottomFunctionView && page->bottomFunctionView->commentButton) {
        page->bottomFunctionView->commentButton->setTitle(title, UIControlStateNormal);
    }
}

void QVPlayerCommentHost::commentFooterChanged(bool replaced) {
    if (auto page = page_.lock()) {
        page->syncCommentFooter(replaced);
    }
}

void QVPlayerCommentHost::writtenCommentSettled(bool accepted) {
    if (auto page = page_.lock(); page && page->writeCommentView) {
        page->writeCommentView->writtenCommentSettled(accepted);
    }
}

double QVPlayerCommentHost::commentPlayTime() {
    auto page = page_.lock();
    return page ? page->resumePlayTime : 0;
}

std::string QVPlayerCommentHost::commentSource() {
    auto page = page_.lock();
    return page && page->detailsModel ? page->detailsModel->source : std::string();
}

void QVPlayerCommentHost::replyCommentForCell(const NSIndexPath& indexPath) {
    if (auto page = page_.lock()) {
        page->popupCommentsInterface(indexPath, false);
    }
}

void QVPlayerCommentHost::replyCommentForHeader(long section) {
    if (auto page = page_.lock()) {
        // The row is only a filler, as a header has none; the true flag is what tells this apart
        // from a reply to the cell in row 0.
        page->popupCommentsInterface(NSIndexPath(section, 0), true);
    }
}

void QVPlayerCommentHost::speechSoundCommentsForCell(UIButton& playButton, const NSIndexPath& indexPath) {
    if (auto page = page_.lock()) {
        page->playSpeechSoundComment(playButton, indexPath);
    }
}

void QVPlayerCommentHost::speechSoundCommentsForFooter(UIButton& playButton, long section) {
    if (auto page = page_.lock()) {
        if (page->commentList && section >= 0 &&
            section < static_cast<long>(page->commentList->commentContentArray.size())) {
            const auto& entry = *page->commentList->commentContentArray[static_cast<std::size_t>(section)];
            // The footer's comment is addressed by the row after the last floor: three floors fill
            // rows 0 to 2, so it gets row 3. A null layersKey counts as no floors, which gives row
            // 0.
            auto floors = entry.layersKey ? static_cast<long>(entry.layersKey->size()) : 0L;
            page->playSpeechSoundComment(playButton, NSIndexPath::indexPathForRow(floors, section));
        }
    }
}

void QVPlayerCommentHost::resendComment(const QVCommentPtr&, long section) {
    if (auto page = page_.lock(); page && page->commentList) {
        page->commentList->resendComment(section);
    }
}

void QVPlayerCommentHost::floorsOpened(long section) {
    if (auto page = page_.lock(); page && page->commentList) {
        page->commentList->openFloors(section);
    }
}

void QVPlayerCommentHost::sendWrittenComment(const std::string& text) {
    auto page = page_.lock();
    if (!page || !page->commentList) {
        return;
    }
    page->removeReplyPrompt();
    // A false return is settled here as not accepted, so the writing bar does not wait for an
    // answer. On true nothing is settled at this point.
    if (!page->commentList->sendWrittenComment(text)) {
        page->writeCommentView->writtenCommentSettled(false);
    }
}

void QVPlayerCommentHost::sendVoiceComment(const QVAudioInfo& info) {
    auto page = page_.lock();
    if (!page || !page->commentList) {
        return;
    }
    // Ends the state that recordVoiceComments set up; resumeAfterRecording then takes care of the
    // video.
    page->bPortrait = false;
    page->commentList->sendVoiceComment(info);
    resumeAfterRecording(*page);
}

void QVPlayerCommentHost::recordVoiceComments() {
    auto page = page_.lock();
    if (!page) {
        return;
    }
    // The recording must not pick up the video's sound, nor a voice comment's, one still on its way
    // included. The video, quiet only while a voice plays, is at its whole volume when it plays again.
    if (page->player) {
        // Stays set through the whole recording, until cancelCommentReply or resumeAfterRecording
        // clears it. A new way out of recording has to clear both this and bPortrait.
        page->player->setIsNotPlayIng(true);
        page->player->pause();
    }
    page->stopVoiceComments();
    page->bPortrait = true;
    page->removeReplyPrompt();
}

// Clears the recording state but does not start the video; endCommentReply does that. The reply
// type goes back to a direct comment, so the reply that was called off does not mark the next one.
void QVPlayerCommentHost::cancelCommentReply() {
    if (auto page = page_.lock(); page && page->commentList) {
        if (page->player) {
            page->player->setIsNotPlayIng(false);
        }
        page->bPortrait = false;
        page->commentList->replyCommentType = ReplyCommentState::DirectComment;
    }
}

void QVPlayerCommentHost::endCommentReply() {
    // A video the user paused stays paused.
    if (auto page = page_.lock(); page && page->player && !page->userPauseFlag) {
        page->player->play();
    }
}

void QVPlayerCommentHost::resumeAfterRecording(QVPlayerViewController& page) {
    if (!page.player) {
        return;
    }
    // Cleared before play is called, and also when the user had paused the video, so a later
    // manual start does not find it still set.
    page.player->setIsNotPlayIng(false);
    if (!page.userPauseFlag) {
        page.player->play();
    }
}

void QVPlayerCommentHost::loginRefreshComments() {
    auto page = page_.lock();
    if (!page || !page->commentTableView) {
        return;
    }
    // The first comment section follows the synopsis and episode sections; a list without comments has none.
    constexpr long kFirstCommentSection = 2;
    // With two sections the indexes end at 1, so section 2 cannot be reloaded alone and the whole
    // table is reloaded; from three sections on it exists.
    if (page->commentTableView->numberOfSections() > kFirstCommentSection) {
        page->commentTableView->reloadSections({kFirstCommentSection});
    } else {
        page->commentTableView->reloadData();
    }
}

void QVPlayerCommentHost::userLoginForComment() {
    // The bar's login keeps the page upright and redraws the comments once the user is in.
    if (auto page = page_.lock(); page && page->writeCommentView) {
        page->writeCommentView->writeComment();
    }
}

void QVPlayerCommentHost::jumpToAppSetting() {
    if (!page_.lock()) {
        return;
    }
    // Kept in a member so that the alert outlives this call. The host is its delegate, and the tap
    // comes back to clickedButtonAtIndex.
    microphoneAlert_ = std::make_shared<UIAlertView>(
        "", kMicrophoneRefusedText, std::static_pointer_cast<UIAlertViewDelegate>(shared_from_this()), "取消",
        std::vector<std::string>{"去开启"});
    microphoneAlert_->show();
}

void QVPlayerCommentHost::clickedButtonAtIndex(UIAlertView&, long buttonIndex) {
    // Index 0 is the cancel button "取消"; index 1 is "去开启", the only other button.
    if (buttonIndex == 1) {
        UtilHelper::jumpToAppSetting();
    }
}

UIViewPtr QVPlayerCommentHost::viewForHeaderInSection(UITableView& table, long section) {
    auto page = page_.lock();
    if (page && (section == 0 || section == 1)) {
        return page->albumSectionHeader(table, section);
    }
    // Tested before the range check below, so the empty-list view does not depend on the array
    // having an entry for section 2.
    if (page && page->commentList && page->commentList->onlyPlaceholders() && section == 2) {
        return QVEmptyCommentView::create();
    }
    if (!page || !page->commentList || section < 2 ||
        section >= static_cast<long>(page->commentList->commentContentArray.size())) {
        return nullptr;
    }
    const auto& list = *page->commentList;
    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    header->comments = list.commentContentArray[static_cast<std::size_t>(section)];
    header->reloadHeader();
    header->vidString = page->commentVid;
    header->videoSource = commentSource();
    header->delegate = std::static_pointer_cast<QVCommentViewsDelegate>(shared_from_this());
    header->section = section;
    std::string category;
    // Only the first section of each group gets a title. With three hot comments, section 2 has
    // the hot title, 3 and 4 have none, and 5 has the latest title. Without hot comments the first
    // test fails, and section 2 matches 0 + 2 and gets the latest title.
    if (section == 2 && list.hotCommentsCount != 0) {
        category = QVCategoryView::kHotTitle;
    } else if (section == list.hotCommentsCount + 2) {
        category = QVCategoryView::kLatestTitle;
    }
    header->setCategory(category);
    return header;
}

UIViewPtr QVPlayerCommentHost::viewForFooterInSection(UITableView&, long section) {
    auto page = page_.lock();
    if (page && (section == 0 || section == 1)) {
        return page->albumSectionFooter();
    }
    if (page && page->commentList && page->commentList->onlyPlaceholders() && section == 2) {
        // A blank view below the empty-list header; heightForFooterInSection gives it a height of
        // 0.1.
        return std::make_shared<UIView>();
    }
    if (!page || !page->commentList || section < 2 ||
        section >= static_cast<long>(page->commentList->commentContentArray.size())) {
        return nullptr;
    }
    auto footer = QVCommentFooterView::create(QVCommentFooterView::kReuseIdentifier);
    footer->delegate = std::static_pointer_cast<QVCommentViewsDelegate>(shared_from_this());
    footer->section = section;
    footer->setCommentModel(page->commentList->commentContentArray[static_cast<std::size_t>(section)]);
    return footer;
}

std::optional<double> QVPlayerCommentHost::heightForHeaderInSection(UITableView&, long section) {
    auto page = page_.lock();
    if (page && (section == 0 || section == 1)) {
        return page->albumSectionHeaderHeight(section);
    }
    if (page && page->commentList && page->commentList->onlyPlaceholders() && section == 2) {
        return QVEmptyCommentView::kHeight;
    }
    if (!page || !page->commentList || section < 2 ||
        section >= static_cast<long>(page->commentList->commentContentArray.size())) {
        return std::nullopt;
    }
    const auto& list = *page->commentList;
    const auto& comment = *list.commentContentArray[static_cast<std::size_t>(section)];
    // True only for a layersKey that is present and empty; a null one gets the taller height.
    bool noFloors = comment.layersKey && comment.layersKey->empty();
    // The same test by which viewForHeaderInSection sets a title. If the two differ, a title lacks
    // its room or leaves a gap.
    bool groupHead = (section == 2 && list.hotCommentsCount != 0) || section == list.hotCommentsCount + 2;
    if (groupHead) {
        // A group title adds 55 points and floors add 10. With three hot comments, section 5 with
        // floors is 110 high and section 4 with floors is 55.
        return noFloors ? 100 : 110;
    }
    return noFloors ? 45 : 55;
}

std::optional<double> QVPlayerCommentHost::heightForFooterInSection(UITableView&, long section) {
    auto page = page_.lock();
    if (page && (section == 0 || section == 1)) {
        return page->albumSectionFooterHeight(section);
    }
    if (page && page->commentList && page->commentList->onlyPlaceholders() && section == 2) {
        return 0.1;
    }
    if (!page || !page->commentList || section < 2 ||
        section >= static_cast<long>(page->commentList->commentContentArray.size())) {
        return std::nullopt;
    }
    // The comment is measured at the page width less 55, so a 375-point page measures it at 320.
    // The height thus depends on the current width and is out of date after a rotation until it is
    // asked for again.
    auto width = page->view()->bounds().size.width - 55;
    return QVCommentFooterView::heightForComment(
        *page->commentList->commentContentArray[static_cast<std::size_t>(section)], width);
}

// Rows of all sections are passed on unfiltered, comment floors included, so telling them apart is
// left to episodeRowSelected.
void QVPlayerCommentHost::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    if (auto page = page_.lock()) {
        page->episodeRowSelected(table, indexPath);
    }
}
