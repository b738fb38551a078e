#include "Scenes/Comment/QVCommentHeaderView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "App/API/QVUserSession.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/QVText.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Comment/QVCommentLikeRequest.h"
#include "Scenes/Comment/QVCommentList.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kLikedToastSeconds = 1;

// The number a title starts with (its sign and digits), 0 when it starts with none: "99,9万" counts 99.
std::int64_t leadingInteger(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    std::int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        int digit = text[at] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::shared_ptr<UIButton> textButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setTitleColor(UIColor::colorWithHexString("#999999"), UIControlStateNormal);
    return button;
}

}  // namespace

std::shared_ptr<QVCommentHeaderView> QVCommentHeaderView::create(const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVCommentHeaderView>(reuseIdentifier);
    header->comments = std::make_shared<QVCommentContentRequest_Comments>();
    header->categoryView = QVCategoryView::create();
    std::weak_ptr<QVCommentHeaderView> weakHeader = header;
    NotificationCenter::defaultCenter().addObserver(
        header.get(), kLikeNotification, nullptr, [weakHeader](const Notification& note) {
            if (auto self = weakHeader.lock()) {
                self->commentPointsPraise(note.objectAs<std::int64_t>());
            }
        });
    header->setupUI();
    return header;
}

QVCommentHeaderView::~QVCommentHeaderView() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::set<std::int64_t>& QVCommentHeaderView::likedCommentIds() {
    static std::set<std::int64_t> ids;
    return ids;
}

void QVCommentHeaderView::setupUI() {
    clock = [] { return DateFormatter::now(); };
    auto content = contentView();
    containerView = std::make_shared<UIView>();
    containerView->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(containerView);
    content->addSubview(categoryView);

    userHeaderImageView = std::make_shared<UIImageView>(imageWithName(kInitialHeadImage));
    userHeaderImageView->layer()->cornerRadius = 15;
    userHeaderImageView->setClipsToBounds(true);
    userNameLabel = std::make_shared<UILabel>();
    userNameLabel->setBackgroundColor(UIColor::clearColor());
    userNameLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    userNameLabel->setFont(UIFont::systemFontOfSize(13));
    userNameLabel->setText("我言即法则");
    commentTimeLabel = std::make_shared<UILabel>();
    commentTimeLabel->setBackgroundColor(UIColor::clearColor());
    commentTimeLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    commentTimeLabel->setFont(UIFont::systemFontOfSize(12));
    commentTimeLabel->setText("1天前");
    praiseButton = textButton("回复");
    praiseButton->setTitleEdgeInsets({15, 7.5, 0, 0});
    replyButton = textButton("99,9万");
    replyButton->accessibilityLabel = "赞";
    // The count stands right, its thumb to the left of it.
    replyButton->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Right;
    replyButton->setImageEdgeInsets({0, 84, 0, 0});
    replyButton->setTitleEdgeInsets({5, 0, 0, 21});
    replyButton->setImage(imageWithName("15-9 半屏-评论赞icon 2"), UIControlStateNormal);
    replyButton->setImage(imageWithName("15-9 半屏-评论已赞icon"), UIControlStateSelected);
    verticalLineView = std::make_shared<UIView>();
    verticalLineView->setBackgroundColor(UIColor::colorWithHexString("#999999"));
    for (const auto& view : std::vector<UIViewPtr>{userHeaderImageView, userNameLabel, commentTimeLabel,
                                                   praiseButton, replyButton, verticalLineView}) {
        containerView->addSubview(view);
    }

    std::weak_ptr<QVCommentHeaderView> weakSelf =
        std::static_pointer_cast<QVCommentHeaderView>(shared_from_this());
    replyButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->userLikeAction();
            }
        },
        UIControlEventTouchUpInside);
    praiseButton->addAction(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (auto d = self ? self->delegate.lock() : nullptr) {
                d->replyCommentForHeader(self->section);
            }
        },
        UIControlEventTouchUpInside);
    setCategory("");
}

void QVCommentHeaderView::setCategory(const std::string& title) {
    categoryView->setHidden(title.empty());
    if (!title.empty()) {
        categoryView->categoryLabel->setText(title);
    }
    categoryHeight_ = title.empty() ? 0 : QVCategoryView::kHeight;
    setNeedsLayout();
}

double QVCommentHeaderView::containerHeight() const {
    return layersCount && *layersCount == 0 ? 45 : 55;
}

void QVCommentHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    auto size = contentView()->bounds().size;
    auto width = size.width;
    categoryView->setFrame({{0, 0}, {width, categoryHeight_}});
    auto height = containerHeight();
    containerView->setFrame({{0, size.height - height}, {width, height}});
    // The name's top 2 pt above the picture's, the time's bottom 2 pt below the picture's bottom.
    userHeaderImageView->setFrame({{10, 15}, {30, 30}});
    userNameLabel->setFrame({{44, 13}, {190, 16}});
    commentTimeLabel->setFrame({{44, 32}, {190, 15}});
    praiseButton->setFrame({{width - 45, 0}, {45, 45}});
    // Without the reply button the like count moves up to the right edge.
    double likeRight = comments && comments->ownKey ? 10 : 60;
    replyButton->setFrame({{width - likeRight - 100, 45 - 10 - 15.5}, {100, 15.5}});
    verticalLineView->setFrame({{width - 45, 22.5 + 7.5 - 15.5 / 2}, {0.5, 15.5}});
}

void QVCommentHeaderView::reloadHeader() {
    if (!comments) {
        return;
    }
    auto& comment = *comments;
    if (QVCommentList::isOwnComment(comment)) {
        comment.ownKey = true;
    }
    if (comment.layersKey && comment.layersKey->size() >= kMostFloors) {
        comment.ownKey = true;
    }
    userNameLabel->setText(comment.nameKey.value_or(""));
    // The model keeps comment times in whole seconds; the text counts in milliseconds. A time too far out
    // to count in milliseconds is held at the furthest one that can.
    constexpr auto kFurthest = std::numeric_limits<std::int64_t>::max() / 1000;
    auto seconds = std::clamp(comment.commentTimeKey, -kFurthest, kFurthest);
    commentTimeLabel->setText(timeAgoText(seconds * 1000, static_cast<std::int64_t>(std::floor(clock()))));
    auto likes = comment.likeCountKey.value_or(0);
    replyButton->setTitle(likes != 0 ? std::to_string(likes) : std::string(), UIControlStateNormal);
    layersCount.reset();
    if (comment.layersKey) {
        layersCount = comment.layersKey->size();
    }
    WebImageLoader::sharedLoader()->setImageWithURL(userHeaderImageView, comment.headKey.value_or(""),
                                                    imageWithName(kLoadingHeadImage));
    if (comment.isLike.value_or(0) == 1) {
        replyButton->setSelected(true);
    } else if (likedCommentIds().count(comment.commentIdKey.value_or(0)) != 0) {
        countOneMoreLike();
    } else {
        replyButton->setSelected(false);
    }
    replyButton->setHidden(comment.defaultKey);
    praiseButton->setHidden(comment.ownKey);
    verticalLineView->setHidden(comment.ownKey);
    setNeedsLayout();
}

void QVCommentHeaderView::countOneMoreLike() {
    auto count = leadingInteger(replyButton->titleForState(UIControlStateNormal)) + 1;
    replyButton->setTitle(std::to_string(count), UIControlStateNormal);
    replyButton->setSelected(true);
    comments->isLike = 1;
    comments->likeCountKey = count;
}

void QVCommentHeaderView::userLikeAction() {
    if (!QVUserSession::isLoggedIn()) {
        if (auto d = delegate.lock()) {
            d->userLoginForComment();
        }
        return;
    }
    if (replyButton->isSelected()) {
        showToastMessage(kLikedToast, UIApplication::sharedApplication().keyWindow(), kLikedToastSeconds);
        return;
    }
    // A comment that is not on the service yet (no id), or whose author is unknown, has nobody to credit
    // the like to: the tap changes nothing.
    auto parameters = QVCommentLikeRequest::likeParameters(*comments, vidString, videoSource);
    if (!parameters || comments->commentIdKey.value_or(0) == 0) {
        return;
    }
    countOneMoreLike();
    if (commentLikeRequest) {
        commentLikeRequest->cancelRequest();
    }
    commentLikeRequest = std::make_shared<QVCommentLikeRequest>();
    commentLikeRequest->dynamicParameters = *parameters;
    commentLikeRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
    auto id = *comments->commentIdKey;
    likedCommentIds().insert(id);
    NotificationCenter::defaultCenter().postNotificationName(kLikeNotification,
                                                             std::make_shared<std::int64_t>(id));
}

void QVCommentHeaderView::commentPointsPraise(const std::shared_ptr<std::int64_t>& likedId) {
    if (!comments || comments->isLike.value_or(0) == 1) {
        return;
    }
    if (likedId && comments->commentIdKey && *likedId == *comments->commentIdKey) {
        countOneMoreLike();
    }
}
