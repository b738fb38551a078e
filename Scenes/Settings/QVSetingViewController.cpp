#include "Scenes/Settings/QVSetingViewController.h"

#include <algorithm>

#include "App/API/Models/FeedbackDetail.h"
#include "App/API/Models/FeedbackDetailItem.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVFeedbackResponse.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

void QVSetingViewController::viewDidLoad() {
    std::string text = "设置";
    setTitle(text);
    double width = view()->bounds().size.width;
    auto label = std::make_shared<UILabel>(CGRect{0, 64, width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);

    auto feedbackRow = std::make_shared<UIButton>(CGRect{0, 120, width, 44});
    feedbackRow->setTitle("有事找小编", UIControlStateNormal);
    std::weak_ptr<QVSetingViewController> weak =
        std::dynamic_pointer_cast<QVSetingViewController>(shared_from_this());
    feedbackRow->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->openFeedback();
            }
        },
        UIControlEventTouchUpInside, "openFeedback");
    view()->addSubview(feedbackRow);
    fetchFeedback();
}

void QVSetingViewController::openFeedback() {
    UserDefaults::standardUserDefaults()->setBool(false, QVHasUnreadFeedbackKey);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<QVFeedbackController>(), true);
    }
}

void QVSetingViewController::fetchFeedback() {
    if (fetchFeedbackRequest) {
        fetchFeedbackRequest->cancelRequest();
    }
    fetchFeedbackRequest = std::make_shared<QVFetchFeedbackRequest>();
    fetchFeedbackRequest->startRequest([](const std::any& model, std::shared_ptr<Error>) {
        auto reply = std::any_cast<std::shared_ptr<QVFeedbackResponse>>(&model);
        if (!reply || !*reply || !(*reply)->data || !(*reply)->data->feeds ||
            (*reply)->data->feeds->empty()) {
            return;
        }
        // The service answers with every reply each time: one already in the chat is not stored again.
        auto stored = QVFeedbackItemStore::loadHistory();
        auto known = [&stored](const FeedbackDetailItem& feed) {
            return feed.time && std::any_of(stored.begin(), stored.end(), [&feed](const auto& item) {
                       return item->userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::Compiler) &&
                              item->timeStamp == feed.time && item->message == feed.content;
                   });
        };
        std::vector<std::shared_ptr<QVFeedbackItem>> items;
        for (const auto& feed : *(*reply)->data->feeds) {
            if (!feed || known(*feed)) {
                continue;
            }
            auto item = std::make_shared<QVFeedbackItem>();
            item->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::Compiler);
            item->message = feed->content;
            item->timeStamp = feed->time ? *feed->time : QVFeedbackItemStore::now();
            items.push_back(item);
        }
        if (items.empty()) {
            return;
        }
        QVFeedbackItemStore::saveToDB(items, nullptr);
        UserDefaults::standardUserDefaults()->setBool(true, QVHasUnreadFeedbackKey);
    });
}
