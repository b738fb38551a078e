#include "Scenes/Comment/QVCommentHeaderView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "App/View/QVText.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Comment/QVCommentLikeRequest.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVCommentHeaderView> QVCommentHeaderView::create(const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVCommentHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

std::set<std::int64_t>& QVCommentHeaderView::likedCommentIds() {
    static std::set<std::int64_t> ids;
    return ids;
}

void QVCommentHeaderView::setupUI() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    clock = [] { return DateFormatter::now(); };
    userHeaderImageView = std::make_shared<UIImageView>(imageWithName(kInitialHeadImage));
    userHeaderImageView->layer()->cornerRadius = 15;
    userHeaderImageView->setClipsToBounds(true);
    categoryView = std::make_shared<UIView>();
    categoryLabel = std::make_shared<UILabel>();
    categoryLabel->setFont(UIFont::systemFontOfSize(15));
    categoryView->addSubview(categoryLabel);
    nameLabel = std::make_shared<UILabel>();
    nameLabel->setFont(UIFont::systemFontOfSize(13));
    nameLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    timeLabel = std::make_shared<UILabel>();
    timeLabel->setFont(UIFont::systemFontOfSize(12));
    timeLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    likeButton = UIButton::buttonWithType(UIButtonType::Custom);
    likeButton->accessibilityLabel = "赞";
    replyButton = UIButton::buttonWithType(UIButtonType::Custom);
    replyButton->setTitle("回复", UIControlStateNormal);
    for (const auto& view : std::vector<UIViewPtr>{categoryView, userHeaderImageView, nameLabel, timeLabel,
                                                   likeButton, replyButton}) {
        content->addSubview(view);
    }
    categoryView->setFrame({{0, 0}, {375, 55}});
    categoryLabel->setFrame({{10, 20}, {200, 25}});
    std::weak_ptr<QVCommentHeaderView> weakSelf =
        std::static_pointer_cast<QVCommentHeaderView>(shared_from_this());
    likeButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->like();
            }
        },
        UIControlEventTouchUpInside);
    replyButton->addAction(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (auto d = self ? self->delegate.lock() : nullptr) {
                d->replyCommentForHeader(self->section);
            }
        },
        UIControlEventTouchUpInside);
}

void QVCommentHeaderView::setCategory(const std::string& title) {
    categoryView->setHidden(title.empty());
    categoryLabel->setText(title);
    double top = title.empty() ? 0 : 55;
    // The name's top 2 pt above the picture's, the time's bottom 2 pt below the picture's bottom.
    userHeaderImageView->setFrame({{10, top + 15}, {30, 30}});
    nameLabel->setFrame({{44, top + 13}, {190, 16}});
    timeLabel->setFrame({{44, top + 32}, {190, 15}});
    likeButton->setFrame({{265, top + 5}, {60, 32}});
    replyButton->setFrame({{325, top + 5}, {45, 32}});
}

void QVCommentHeaderView::setComments(const QVCommentPtr& comment) {
    comment_ = comment;
    if (!comment) {
        return;
    }
    nameLabel->setText(comment->nameKey.value_or(""));
    // The model keeps comment times in whole seconds; the text counts in milliseconds. A time too far out
    // to count in milliseconds is held at the furthest one that can.
    constexpr auto kFurthest = std::numeric_limits<std::int64_t>::max() / 1000;
    auto seconds = std::clamp(comment->commentTimeKey, -kFurthest, kFurthest);
    timeLabel->setText(timeAgoText(seconds * 1000, static_cast<std::int64_t>(std::floor(clock()))));
    WebImageLoader::sharedLoader()->setImageWithURL(userHeaderImageView, comment->headKey.value_or(""),
                                                    imageWithName(kLoadingHeadImage));
    likeButton->setTitle(std::to_string(comment->likeCountKey.value_or(0)), UIControlStateNormal);
    bool liked = comment->isLike.value_or(0) == 1 ||
                 (comment->commentIdKey && likedCommentIds().count(*comment->commentIdKey) != 0);
    likeButton->setSelected(liked);
    // Comments made here, and the prompt, have no id on the service to answer or like.
    bool onService = comment->commentIdKey.value_or(0) != 0;
    replyButton->setHidden(!onService || comment->ownKey);
    likeButton->setEnabled(onService);
}

void QVCommentHeaderView::like() {
    if (!comment_ || likeButton->isSelected() || !comment_->commentIdKey) {
        return;
    }
    auto parameters = QVCommentLikeRequest::likeParameters(*comment_, vidString, videoSource);
    if (!parameters) {
        return;
    }
    likedCommentIds().insert(*comment_->commentIdKey);
    comment_->isLike = 1;
    comment_->likeCountKey = comment_->likeCountKey.value_or(0) + 1;
    likeButton->setSelected(true);
    likeButton->setTitle(std::to_string(*comment_->likeCountKey), UIControlStateNormal);
    commentLikeRequest = std::make_shared<QVCommentLikeRequest>();
    commentLikeRequest->dynamicParameters = *parameters;
    commentLikeRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
    NotificationCenter::defaultCenter().postNotificationName(kLikeNotification);
}
