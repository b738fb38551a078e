/*
 * Shows one row of a comment's table section: either a single floor, with its author, number and
 * text or voice, or the row that opens the hidden floors. setupUI creates the views and tap
 * actions once, and configure then fits them to a row each time the cell is used. configure also
 * stores the comment, the floor and the index path, which the tap actions read later, so taps do
 * nothing useful before it has run. Taps may set flags on the comment models before they tell the
 * weakly held delegate. The row's height follows from constraints tied to the bottom of the
 * content view.
 */
#include "Scenes/Comment/QVCommentContentCell.h"

#include "App/API/QVWhetherReadModel.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVCommentSendMarker.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/layout/MASConstraint.h"

// setupUI calls shared_from_this, which works only once a shared_ptr owns the cell, so it cannot
// run in the constructor.
std::shared_ptr<QVCommentContentCell> QVCommentContentCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVCommentContentCell>(UITableViewCellStyle::Default, reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVCommentContentCell::QVCommentContentCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

NSTextAttributes QVCommentContentCell::textAttributes() {
    return {.font = UIFont::systemFontOfSize(12),
            .foregroundColor = UIColor::colorWithHexString("#444444"),
            .lineSpacing = 4.2};
}

void QVCommentContentCell::setupUI() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::colorWithHexString("#fbfbfb"));
    floorView = std::make_shared<QVCommentFloorView>();
    floorView->setBackgroundColor(UIColor::colorWithHexString("#fbfbfb"));
    commentLabel = std::make_shared<UILabel>();
    commentLabel->setNumberOfLines(0);
    commentLabel->setFont(UIFont::systemFontOfSize(12));
    commentLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    soundView = QVSpeechSoundView::create();
    soundView->tag = 8888;
    userNameButton = UIButton::buttonWithType(UIButtonType::Custom);
    userNameButton->setTitle("我言即法则", UIControlStateNormal);
    userNameButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    userNameButton->setTitleColor(UIColor::colorWithHexString("c5242b"), UIControlStateNormal);
    userNameButton->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;
    userNameButton->setTitleEdgeInsets({0, 10, 0, 0});
    floorLabel = std::make_shared<UILabel>();
    floorLabel->setText("1楼");
    floorLabel->textAlignment = NSTextAlignment::Right;
    floorLabel->setFont(UIFont::systemFontOfSize(12));
    floorLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    praiseButton = UIButton::buttonWithType(UIButtonType::Custom);
    praiseButton->setTitle("回复", UIControlStateNormal);
    praiseButton->setTitleColor(UIColor::colorWithHexString("#999999"), UIControlStateNormal);
    praiseButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    openButton = UIButton::buttonWithType(UIButtonType::Custom);
    openButton->setTitle("展开隐藏楼层", UIControlStateNormal);
    openButton->setTitleColor(UIColor::colorWithHexString("#999999"), UIControlStateNormal);
    openButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // The arrow sits right of the text.
    openButton->setImage(imageWithName("15-9 半屏-评论展开箭头"), UIControlStateNormal);
    openButton->setImage(imageWithName("15-9 半屏-评论展开箭头"), UIControlStateHighlighted);
    // The inset relies on the width of 150 that configure gives this button, which leaves the last
    // 20 points for the arrow.
    openButton->setImageEdgeInsets({0, 130, 0, 0});
    // The cell owns the views that hold these closures, so a strong capture would form a cycle and
    // the cell would never be freed.
    std::weak_ptr<QVCommentContentCell> weakSelf =
        std::static_pointer_cast<QVCommentContentCell>(shared_from_this());
    examineImageView = comment_send_marker::make([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->commentSubmittedReport();
        }
    });
    // The floor frames lie beneath everything, the send mark above.
    for (const auto& view : std::vector<UIViewPtr>{floorView, commentLabel, soundView, userNameButton,
                                                   floorLabel, praiseButton, openButton, examineImageView}) {
        content->addSubview(view);
    }
    // Whatever its name says, this button is titled "回复" and asks the delegate for a reply to the
    // floor in indexPath.
    praiseButton->addAction(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            auto d = self ? self->delegate.lock() : nullptr;
            if (d && self->indexPath) {
                d->replyCommentForCell(*self->indexPath);
            }
        },
        UIControlEventTouchUpInside);
    openButton->addAction(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (!self || !self->floorsComment || !self->indexPath) {
                return;
            }
            // Set on the model before the delegate is told, so that a delegate reloading the
            // section finds the comment already open.
            self->floorsComment->openKey = true;
            if (auto d = self->delegate.lock()) {
                d->floorsOpened(self->indexPath->section());
            }
        },
        UIControlEventTouchUpInside);
    soundView->playButton->addAction(
        [weakSelf](UIControl& button) {
            auto self = weakSelf.lock();
            if (!self || !self->contentComment || !self->indexPath) {
                return;
            }
            // Having been heard is recorded three ways: on the model, in the view now showing, and
            // by comment id in QVWhetherReadModel, which configure asks again later. A comment
            // without an id is remembered by its model alone.
            self->contentComment->readKey = true;
            self->soundView->setReadBool(true);
            if (self->contentComment->commentIdKey) {
                QVWhetherReadModel::addItem(*self->contentComment->commentIdKey);
            }
            if (auto d = self->delegate.lock()) {
                d->speechSoundCommentsForCell(static_cast<UIButton&>(button), *self->indexPath);
            }
        },
        UIControlEventTouchUpInside);
}

// path is the row in the table, while floor is an index into the comment's layersKey, or empty for
// the row that opens hidden floors. The two can differ when floors are hidden.
void QVCommentContentCell::configure(const NSIndexPath& path, const QVCommentPtr& comment,
                                     std::optional<long> floor, long floorCount) {
    floorsComment = comment;
    // The stored path carries the floor index in place of the table row: section 2, row 3 showing
    // floor 7 is kept as (2, 7). The delegate calls for reply and voice therefore name a floor.
    // The layout below still uses path.row().
    indexPath = floor ? NSIndexPath(path.section(), *floor) : path;
    auto content = contentView();
    // Everything that depends on the kind of row starts hidden, and each branch below shows only
    // what it needs. The floor frames are left out because every row draws them.
    for (const auto& view : std::vector<UIViewPtr>{commentLabel, soundView, userNameButton, floorLabel,
                                                   praiseButton, openButton}) {
        view->setHidden(true);
    }
    // A reused cell may have been another kind of row: only the constraints of this row's views may hold.
    for (const auto& view : std::vector<UIViewPtr>{commentLabel, soundView, openButton}) {
        mas_remakeConstraints(view, [](MASConstraintMaker&) {});
    }
    // The send state belongs to the whole comment, so only the first row of the section carries
    // the mark.
    if (path.row() == 0) {
        comment_send_marker::show(*examineImageView, comment->stateKey);
    } else {
        comment_send_marker::hide(*examineImageView);
    }
    // Counts the frames still around this row. With a floorCount of 4, row 0 gets 4 and row 3 gets
    // 1, and rows further down stay at 1.
    long depth = std::max<long>(1, floorCount - path.row());
    floorView->floorNumber = depth;
    floorView->alwaysFloor = floorCount;
    // A reused cell may keep the same size, and then nothing else would make the frames redraw
    // with the new numbers.
    floorView->setNeedsDisplay();
    mas_remakeConstraints(floorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(40);
        make.right().equalTo(mas_right(content)).offset(-10);
        make.top().equalTo(mas_top(content));
        // Being below the required priority of 1000, this can give way to a required height
        // instead of conflicting with it.
        make.bottom().equalTo(mas_bottom(content)).priority(800);
    });
    mas_remakeConstraints(examineImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(14);
        make.left().equalTo(mas_left(content)).offset(18);
        make.width().equalTo(15.0);
        make.height().equalTo(15.0).priority(700);
    });
    // A floor index outside layersKey, or a comment without layers, is shown as the opening row
    // too, so the lookup below stays in range.
    if (!floor || !comment->layersKey || *floor < 0 ||
        *floor >= static_cast<long>(comment->layersKey->size())) {
        // Without this a reused cell would keep the floor of its earlier row, and the play action
        // could mark that one as heard.
        contentComment = nullptr;
        openButton->setHidden(false);
        mas_remakeConstraints(openButton, [&](MASConstraintMaker& make) {
            make.top().equalTo(content);
            make.centerX().equalTo(content);
            make.width().equalTo(150.0);
            make.height().equalTo(35.0).priority(800);
            make.bottom().equalTo(content);
        });
        return;
    }
    contentComment = (*comment->layersKey)[*floor];
    // Moves the content in by 2.5 points for each surrounding frame: depth 1 gives 0, depth 3
    // gives 5, depth 5 gives 10. Deeper rows stay at 10, so the text does not get ever narrower.
    double indent = depth <= 5 ? (depth - 1) * 2.5 : 10;
    // The flag is only ever raised here, so one that was set elsewhere survives. It hides the
    // reply button on the user's own floors.
    if (QVCommentList::isOwnComment(*contentComment)) {
        contentComment->ownKey = true;
    }
    userNameButton->setHidden(false);
    userNameButton->setTitle(contentComment->nameKey.value_or(""), UIControlStateNormal);
    floorLabel->setHidden(false);
    floorLabel->setText(std::to_string(*floor + 1) + "楼");
    praiseButton->setHidden(contentComment->ownKey);
    // A voice floor is told apart from the others of its comment by its author.
    soundView->playButton->accessibilityLabel = "播放语音 " + contentComment->nameKey.value_or("");
    mas_remakeConstraints(userNameButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(indent);
        make.left().equalTo(mas_left(content)).offset(indent + 45);
        make.width().equalTo(150.0);
        make.height().equalTo(32.0);
    });
    mas_remakeConstraints(praiseButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(indent);
        make.right().equalTo(mas_right(content)).offset(-(indent + 10));
        make.width().equalTo(40.0);
        make.height().equalTo(32.0);
    });
    // Placed against the reply button, which keeps its constraints while hidden, so the number
    // stands at the same spot on the user's own floors.
    mas_remakeConstraints(floorLabel, [&](MASConstraintMaker& make) {
        make.centerY().equalTo(praiseButton);
        make.right().equalTo(mas_left(praiseButton)).offset(-10);
    });
    // Type 1 is a voice floor. Any other type, or none, is shown as text.
    if (contentComment->typeKey.value_or(0) == 1) {
        soundView->setHidden(false);
        soundView->setSoundLenght(contentComment->soundSecondKey.value_or(0));
        // Taken from the model so that a cell scrolled away and back shows the right playing
        // state.
        soundView->playButton->setSelected(contentComment->playingKey);
        bool heard =
            contentComment->readKey || (contentComment->commentIdKey &&
                                        QVWhetherReadModel::judgeWhetherRead(*contentComment->commentIdKey));
        soundView->setReadBool(heard);
        mas_remakeConstraints(soundView, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_top(content)).offset(indent + 22);
            make.left().equalTo(mas_left(content)).offset(indent + 10);
            make.right().equalTo(mas_right(content)).offset(-(indent + 20));
            make.height().equalTo(26.0).priority(800);
            make.bottom().equalTo(content).priority(800);
        });
        return;
    }
    commentLabel->setHidden(false);
    // The service's text is shown as the characters it is: no markup is read from it.
    commentLabel->setAttributedText(
        NSAttributedString(contentComment->textKey.value_or(""), textAttributes()));
    // The text starts right under the name row, which is 32 high, and lines up with the name: 45
    // plus the title inset of 10 makes 55. At depth 3 the indent is 5, so the text begins 37 down
    // and 60 in. The bottom constraint lets longer text make the row taller.
    mas_remakeConstraints(commentLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(indent + 32);
        make.left().equalTo(mas_left(content)).offset(indent + 55);
        make.right().equalTo(mas_right(content)).offset(-(indent + 20));
        make.bottom().equalTo(mas_bottom(content)).offset(-10).priority(800);
    });
}

// Runs when the send mark is tapped, and does something only for a comment in state 2. The mark
// changes to state 1 at once, before the delegate is asked to resend. What is sent again is the
// whole comment of the section, not a single floor.
void QVCommentContentCell::commentSubmittedReport() {
    if (!floorsComment || floorsComment->stateKey != 2 || !indexPath) {
        return;
    }
    comment_send_marker::show(*examineImageView, 1);
    if (auto d = delegate.lock()) {
        d->resendComment(floorsComment, indexPath->section());
    }
}
