#include "Scenes/Search/QVSearchHistoryManager.h"

#include <algorithm>

#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

QVSearchHistoryManager& QVSearchHistoryManager::shared() {
    static QVSearchHistoryManager manager;
    return manager;
}

QVSearchHistoryManager::QVSearchHistoryManager() {
    if (auto stored =
            UserDefaults::standardUserDefaults()->stringArrayForKey(AppDelegate::kSearchHistoryKey)) {
        items = *stored;
    }
}

void QVSearchHistoryManager::addKeyword(const std::string& keyword) {
    std::string clean;
    clean.reserve(keyword.size());
    for (char c : keyword) {
        if (c != '\x01' && c != '\x02') {
            clean += c;
        }
    }
    // Only the first equal entry goes: a stored list that already repeats a keyword keeps its length.
    if (auto found = std::find(items.begin(), items.end(), clean); found != items.end()) {
        items.erase(found);
    }
    items.insert(items.begin(), std::move(clean));
    if (items.size() > kMaxItems) {
        items.pop_back();
    }
}

void QVSearchViewController::viewDidLoad() {
    std::string text = "搜索";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}

void showSearchPage() {
    if (auto delegate = AppDelegate::shared()) {
        delegate->pushInRevealVc(std::make_shared<QVSearchViewController>());
    }
}

void showVoiceSearch() {
    UserDefaults::standardUserDefaults()->setString("FromVoice", "FromVoice");
    auto navigation = GlobalSingleton::mainNaviVC();
    if (!navigation) {
        return;
    }
    if (auto search = std::dynamic_pointer_cast<QVSearchViewController>(navigation->topViewController())) {
        search->listening = true;
    }
}
