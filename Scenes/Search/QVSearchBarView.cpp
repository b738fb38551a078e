/*
 * Runs the search field and switches the panels below it between history, suggestions and results.
 * The panels and the current bar are reached through process-wide weak references, so the bar
 * keeps none of them alive, and without a content view neither typing nor Return shows a panel.
 * Typing runs from textChanged through getSuggestWithKeyWord to handleSuggestReply, which shows or
 * hides the suggestions, while Return goes to the results. Whatever leaves the suggestions behind
 * must both hide the list and cancel the pending request, or a late reply could bring the list
 * back.
 */
#include "Scenes/Search/QVSearchBarView.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchHistoryView.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

// Returned by reference so that other code can set it as well as read it. Being weak, it empties
// itself when the view is destroyed, so each use has to lock it and check the result.
std::weak_ptr<QVSearchBarView>& currentSearchBarView() {
    static std::weak_ptr<QVSearchBarView> bar;
    return bar;
}

std::weak_ptr<UIView>& currentSearchContentView() {
    static std::weak_ptr<UIView> view;
    return view;
}

std::weak_ptr<UIView>& currentSearchHistoryView() {
    static std::weak_ptr<UIView> view;
    return view;
}

std::weak_ptr<UIView>& currentSearchResultView() {
    static std::weak_ptr<UIView> view;
    return view;
}

namespace {

void removeReferencedView(const std::weak_ptr<UIView>& reference) {
    if (auto view = reference.lock()) {
        view->removeFromSuperview();
    }
}

// Acts on the bar that is current now, which need not be the one whose request brought the reply.
void cancelSuggestionsOfCurrentBar() {
    if (auto bar = currentSearchBarView().lock()) {
        bar->cancleSuggestRequest();
    }
}

// Queued, so a hiding queued after a showing removes the list that showing made.
void hideSuggestions() {
    DispatchQueue::main().async([] { QVSearchSuggestView::hideStep(); });
}

// Drops the two control characters that mark highlights: "\x01ab\x02c" becomes "abc". Working byte
// by byte does not harm Chinese text, because UTF-8 never uses these values inside a longer
// character.
std::string withoutHighlightMarks(const std::string& text) {
    std::string plain;
    for (char c : text) {
        if (c != '\x01' && c != '\x02') {
            plain += c;
        }
    }
    return plain;
}

}  // namespace

// build needs shared_from_this, which works only after a shared pointer owns the bar, so a bar
// made with the constructor alone has no field or buttons.
std::shared_ptr<QVSearchBarView> QVSearchBarView::create(const CGRect& frame) {
    auto bar = std::make_shared<QVSearchBarView>(frame);
    bar->build();
    return bar;
}

QVSearchBarView::QVSearchBarView(const CGRect& frame) : UIView(frame) {}

QVSearchBarView::~QVSearchBarView() {
    // Weak pointers to the bar have already expired when the destructor runs, so the observer is
    // removed by its address.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVSearchBarView::build() {
    setBackgroundColor(UIColor::whiteColor());
    searchField = std::make_shared<UITextField>();
    searchField->placeholder = "请输入影片名、导演或演员";
    searchField->font = UIFont::systemFontOfSize(15);
    searchField->textColor = UIColor::colorWithHexString("555555");
    searchField->setClipsToBounds(true);
    searchField->returnKeyType = UIReturnKeyType::Search;

    auto icon = imageWithName("searchIcon");
    auto iconView = std::make_shared<UIImageView>(icon);
    iconView->contentMode = UIViewContentMode::Center;
    // With no icon the size counts as zero and the left view is still 10 by 10, which keeps a gap
    // before the text.
    CGSize iconSize = icon ? icon->size() : CGSize{0, 0};
    iconView->setFrame({0, 0, iconSize.width + 10, iconSize.height + 10});
    searchField->leftView = iconView;
    searchField->leftViewMode = UITextFieldViewMode::Always;

    auto clear = UIButton::buttonWithType(UIButtonType::Custom);
    clear->setFrame({0, 0, 15, 15});
    clear->setImage(imageWithName("deleteBtn"), UIControlStateNormal);
    // The handlers hold the bar weakly. The bar owns the field, the field owns the button and the
    // button owns its handler, so a strong pointer here would close a cycle and the bar would
    // never be freed.
    std::weak_ptr<QVSearchBarView> weak = std::static_pointer_cast<QVSearchBarView>(shared_from_this());
    clear->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->clearAction();
            }
        },
        UIControlEventTouchUpInside, "clearAction");
    // The right view is in Always mode, so this hidden flag alone decides whether the clear button
    // shows; it starts hidden because the field starts empty.
    clear->setHidden(true);
    searchField->rightView = clear;
    searchField->rightViewMode = UITextFieldViewMode::Always;
    searchField->delegate = weak;
    addSubview(searchField);

    cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    cancelBtn->setTitle("取消", UIControlStateNormal);
    cancelBtn->setTitleColor(UIColor::colorWithHexString("999999"), UIControlStateNormal);
    cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelBtn->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->cancel();
            }
        },
        UIControlEventTouchUpInside, "cancel");
    addSubview(cancelBtn);

    lineView = std::make_shared<UIView>();
    lineView->setBackgroundColor(UIColor::colorWithHexString("D5D5D5"));
    addSubview(lineView);
    lineView2 = std::make_shared<UIView>();
    lineView2->setBackgroundColor(UIColor::colorWithHexString("D5D5D5"));
    addSubview(lineView2);

    setupLayout();
    NotificationCenter::defaultCenter().addObserver(weak, UITextFieldTextDidChangeNotification, {},
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock()) {
                                                            self->textChanged();
                                                        }
                                                    });
}

void QVSearchBarView::setupLayout() {
    auto self = shared_from_this();
    searchField->translatesAutoresizingMaskIntoConstraints = false;
    std::map<std::string, std::shared_ptr<UIView>> views = {{"searchField", searchField}};
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("|-10-[searchField]-75-|", 0, {}, views));
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|-27-[searchField]-7-|", 0, {}, views));
    mas_remakeConstraints(cancelBtn, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(self));
        make.width().equalTo(60.0);
        make.top().equalTo(mas_top(self)).offset(20);
        make.height().equalTo(44.0);
    });
    mas_remakeConstraints(lineView, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_left(cancelBtn));
        make.width().equalTo(1.0);
        make.top().equalTo(mas_top(self)).offset(34);
        make.height().equalTo(19.0);
    });
    mas_remakeConstraints(lineView2, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.top().equalTo(mas_top(self)).offset(63);
        make.height().equalTo(11.0);
    });
}

void QVSearchBarView::layoutSubviews() {
    UIView::layoutSubviews();
    // Half the height gives fully round ends, for example 15 for a field 30 points high. It is set
    // after the base layout, and again on each layout pass, because it depends on the field's
    // current height.
    searchField->layer()->cornerRadius = searchField->frame().size.height / 2;
}

UIButtonPtr QVSearchBarView::clearButton() const {
    // The unchecked cast holds because build puts a UIButton there; a replacement for rightView
    // must be a UIButton too.
    return std::static_pointer_cast<UIButton>(searchField->rightView);
}

// text_ keeps the value with its highlight marks, while the field shows it without them. Null
// empties the field and leaves the clear button as it was.
void QVSearchBarView::setText(const std::optional<std::string>& value) {
    text_ = value;
    searchField->setText(value ? withoutHighlightMarks(*value) : std::string());
    if (value) {
        clearButton()->setHidden(value->empty());
    }
}

void QVSearchBarView::cancleSuggestRequest() {
    if (suggestRequest) {
        // A cancelled request drops its handler, so its reply can never reach the handling below.
        suggestRequest->cancelRequest();
    }
}

void QVSearchBarView::getSuggestWithKeyWord(const std::string& keyword) {
    // Cancelling first means that after typing "a" and then "ab" only the reply for "ab" can
    // arrive, so an older list cannot replace a newer one.
    cancleSuggestRequest();
    suggestRequest = std::make_shared<QVSearchSuggestRequest>();
    suggestRequest->dynamicParameters = {{"q", keyword}};
    suggestRequest->startRequest([keyword](const std::any& model, std::shared_ptr<Error> error) {
        // What the reply touches is process-wide, so it is handled even when this bar has gone.
        handleSuggestReply(model, error != nullptr, keyword);
    });
}

void QVSearchBarView::handleSuggestReply(const std::any& model, bool failed, const std::string& keyword) {
    // The pointer form of any_cast gives null for another type instead of throwing. The reply
    // counts only if the type matches and the pointer inside is not null.
    auto items = std::any_cast<std::shared_ptr<QVSearchSuggestItems>>(&model);
    bool mapped = items && *items;
    auto content = currentSearchContentView().lock();
    if (failed || !mapped) {
        if (content) {
            hideSuggestions();
        }
        cancelSuggestionsOfCurrentBar();
        return;
    }
    if (!content) {
        return;
    }
    auto results = currentSearchResultView().lock();
    // A result view may still be alive after it was taken off the screen, so its superview is
    // checked too. While results are showing, a late reply must not lay suggestions over them; an
    // empty list is hidden in the same way.
    if ((results && results->superview()) || (*items)->empty()) {
        hideSuggestions();
        cancelSuggestionsOfCurrentBar();
        return;
    }
    auto& shared = QVSearchSuggestModel::shared();
    // showInView is given no words, so the shared model has to be filled before it is called.
    shared.items = **items;
    shared.keyWord = keyword;
    QVSearchSuggestView::showInView(content);
}

void QVSearchBarView::textChanged() {
    if (!currentSearchContentView().lock()) {
        return;
    }
    if (!searchField->text().empty()) {
        clearButton()->setHidden(false);
        removeReferencedView(currentSearchHistoryView());
        getSuggestWithKeyWord(searchField->text());
        return;
    }
    clearButton()->setHidden(true);
    // The request is cancelled along with the hiding, so that a reply to the deleted text cannot
    // cover the history that is shown next.
    cancleSuggestRequest();
    hideSuggestions();
    QVSearchHistoryView::showInView(currentSearchContentView().lock());
}

void QVSearchBarView::textFieldDidBeginEditing(UITextField&) {
    if (!currentSearchContentView().lock()) {
        return;
    }
    // The results must go before suggestions are requested, since handleSuggestReply refuses to
    // show a list while results are on screen.
    removeReferencedView(currentSearchResultView());
    if (!searchField->text().empty()) {
        getSuggestWithKeyWord(searchField->text());
        return;
    }
    hideSuggestions();
    cancleSuggestRequest();
}

void QVSearchBarView::clearAction() {
    // The text is emptied before the field takes focus, because textFieldDidBeginEditing requests
    // suggestions for whatever text it finds there.
    searchField->setText("");
    clearButton()->setHidden(true);
    searchField->becomeFirstResponder();
    hideSuggestions();
    cancleSuggestRequest();
    removeReferencedView(currentSearchResultView());
    QVSearchHistoryView::showInView(currentSearchContentView().lock());
}

// Clears the field and panels as clearAction does, but shows no history, since the page is being
// left. The status bar style is reset even when there is no navigation controller to pop.
void QVSearchBarView::cancel() {
    searchField->setText("");
    clearButton()->setHidden(true);
    hideSuggestions();
    cancleSuggestRequest();
    removeReferencedView(currentSearchResultView());
    MobClick::event("search_voice");
    if (auto navigation = searchContentNavigation()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->popToRootViewControllerAnimated(true);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
}

void QVSearchBarView::statQuery(const std::string& keyword) {
    QVStatManager::defaultStat().sendStat({{"kw", searchQueryKeyword(keyword)}, {"sa", "0"}, {"input", "2"}},
                                          4, false);
}

bool QVSearchBarView::textFieldShouldReturn(UITextField&) {
    auto typed = searchField->text();
    if (typed.empty()) {
        return true;
    }
    // Only the history gets the trimmed text: for "  abc " first is 2 and last is 4, so substr(2,
    // 3) stores "abc". Text made of blanks alone finds no first character and is not stored. The
    // statistics and the result view receive the text as typed.
    auto first = typed.find_first_not_of(" \t");
    if (first != std::string::npos) {
        auto last = typed.find_last_not_of(" \t");
        QVSearchHistoryManager::shared().addKeyword(typed.substr(first, last - first + 1));
    }
    statQuery(typed);
    searchField->resignFirstResponder();
    auto content = currentSearchContentView().lock();
    // Without a content view the keyword has still been recorded and the keyboard closed; only the
    // results are left out.
    if (!content) {
        return true;
    }
    hideSuggestions();
    cancleSuggestRequest();
    removeReferencedView(currentSearchHistoryView());
    QVSearchResultView::showInView(content, typed);
    searchField->resignFirstResponder();
    return true;
}

void QVSearchBarView::hideKeyboard() {
    searchField->resignFirstResponder();
}

// Stops textChanged from being called while the bar is still alive. The buttons and the Return key
// keep working, because they come through targets and the field's delegate.
void QVSearchBarView::unregisterTextChangeObserver() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// When nothing was recognised the field takes focus so that the user can type instead. Otherwise
// the words go straight into the field, text_ stays unchanged and no search is started from here.
void QVSearchBarView::siriRecognizeText(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        searchField->becomeFirstResponder();
        return;
    }
    searchField->setText(*text);
}
