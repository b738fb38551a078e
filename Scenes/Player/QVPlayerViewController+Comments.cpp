#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Comment/QVAudioPlayer.h"
#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVPromptReplyView.h"
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "Scenes/Player/QVPlayerCommentHost.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/layout/MASConstraint.h"

void QVPlayerViewController::setupComments() {
    auto self = std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    commentHost_ = std::make_shared<QVPlayerCommentHost>(self);
    commentList = std::make_shared<QVCommentList>();
    commentList->delegate = commentHost_;
    commentTableView->setDelegate(commentHost_);
    commentTableView->registerClass(
        QVCommentContentCell::kReuseIdentifier,
        [](const std::string& identifier) { return QVCommentContentCell::create(identifier); });
    writeCommentView = QVWriteCommentView::create();
    writeCommentView->delegate = commentHost_;
    auto page = view();
    // Under the video, as the table: in the full size the video covers both.
    page->insertSubviewBelow(writeCommentView, playerView);
    mas_makeConstraints(writeCommentView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(page));
        make.right().equalTo(mas_right(page));
        make.bottom().equalTo(mas_bottom(page));
        make.height().equalTo(50.0);
    });
}

void QVPlayerViewController::startCommentList(const std::string& vid) {
    if (commentList && !vid.empty()) {
        commentList->startVideo(vid);
    }
}

long QVPlayerViewController::commentSectionCount() const {
    return commentList ? commentList->numberOfSections() : 2;
}

std::shared_ptr<UITableViewCell> QVPlayerViewController::commentFloorCell(UITableView& table,
                                                                          const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVCommentContentCell>(
        table.dequeueReusableCellWithIdentifier(QVCommentContentCell::kReuseIdentifier, indexPath));
    auto section = indexPath.section();
    if (!cell || !commentList || section >= static_cast<long>(commentList->commentContentArray.size())) {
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

void QVPlayerViewController::popupCommentsInterface(const NSIndexPath& indexPath, bool headerBool) {
    if (!commentList || !commentList->replyTo(indexPath.section(), indexPath.row(), headerBool)) {
        return;
    }
    const auto& entry = commentList->commentContentArray[static_cast<std::size_t>(indexPath.section())];
    auto answered = headerBool ? entry : (*entry->layersKey)[static_cast<std::size_t>(indexPath.row())];
    auto name = answered->nameKey.value_or("");
    writeCommentView->setPlaceholder("@" + name);
    if (writeCommentView->isWrittenMode()) {
        writeCommentView->commentTextView->becomeFirstResponder();
        return;
    }
    removeReplyPrompt();
    auto bounds = view()->bounds();
    view()->addSubview(
        QVPromptReplyView::create({{0, 0}, {bounds.size.width, bounds.size.height - 44}}, name));
}

void QVPlayerViewController::playVoiceComment(UIButton& playButton, long section, std::optional<long> floor) {
    if (!commentList || section < 2 ||
        section >= static_cast<long>(commentList->commentContentArray.size())) {
        return;
    }
    auto entry = commentList->commentContentArray[static_cast<std::size_t>(section)];
    auto comment = entry;
    if (floor) {
        if (!entry->layersKey || *floor < 0 || *floor >= static_cast<long>(entry->layersKey->size())) {
            return;
        }
        comment = (*entry->layersKey)[static_cast<std::size_t>(*floor)];
    }
    if (playButton.isSelected()) {
        if (audioPlay) {
            audioPlay->stop();
        }
        comment->playingKey = false;
        playButton.setSelected(false);
        return;
    }
    if (audioPlay) {
        audioPlay->stop();
    }
    for (const auto& listed : commentList->commentContentArray) {
        listed->playingKey = false;
        if (listed->layersKey) {
            for (const auto& each : *listed->layersKey) {
                each->playingKey = false;
            }
        }
    }
    comment->playingKey = true;
    playButton.setSelected(true);
    std::weak_ptr<QVPlayerViewController> weakSelf =
        std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    auto play = [weakSelf, comment](const std::string& url) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->audioPlay = std::make_shared<QVAudioPlayer>();
        self->audioPlay->urlString = url;
        auto finished = [weakSelf, comment] {
            comment->playingKey = false;
            if (auto page = weakSelf.lock()) {
                page->commentTableView->reloadData();
            }
        };
        self->audioPlay->completeHandler = finished;
        self->audioPlay->stopHandler = [comment] { comment->playingKey = false; };
        self->audioPlay->play();
    };
    auto address = comment->soundUrlKey.value_or("");
    if (address.rfind("file", 0) == 0) {
        play(address);
        return;
    }
    if (voiceCommentGetRequest) {
        voiceCommentGetRequest->stop();
    }
    voiceCommentGetRequest = std::make_shared<QVVoiceCommentGetRequest>();
    voiceCommentGetRequest->audioID = address;
    voiceCommentGetRequest->startWithCompleteBlock(
        [weakSelf, comment, play](std::optional<std::string> filePath, std::shared_ptr<Error>) {
            if (filePath) {
                play(*filePath);
                return;
            }
            comment->playingKey = false;
            if (auto self = weakSelf.lock()) {
                showToastMessage("语音加载失败", self->view(), 1);
                self->commentTableView->reloadData();
            }
        });
}
