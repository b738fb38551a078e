#pragma once
// The strip at the top of the search page: the keyword field, whose every change asks the server for
// suggestions (cancelling the request before, so only the latest reply is ever shown), and the cancel button.
// Also the process-wide weak references through which the search views reach each other.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"

class QVSearchBarView;

std::weak_ptr<QVSearchBarView>& currentSearchBarView();
// The page's area under the bar; empty once the page has gone.
std::weak_ptr<UIView>& currentSearchContentView();
std::weak_ptr<UIView>& currentSearchHistoryView();
std::weak_ptr<UIView>& currentSearchResultView();

class QVSearchBarView : public UIView, public UITextFieldDelegate {
  public:
    static std::shared_ptr<QVSearchBarView> create(const CGRect& frame);
    explicit QVSearchBarView(const CGRect& frame);
    ~QVSearchBarView() override;
    std::string className() const override { return "QVSearchBarView"; }

    UITextFieldPtr searchField;
    UIButtonPtr cancelBtn;
    UIViewPtr lineView;
    UIViewPtr lineView2;
    // The request started last; kept after it was answered or cancelled.
    std::shared_ptr<QVSearchSuggestRequest> suggestRequest;

    const std::optional<std::string>& text() const { return text_; }
    // Shows the keyword in the field without its highlight marks.
    void setText(const std::optional<std::string>& value);

    void setupLayout();
    void layoutSubviews() override;
    void getSuggestWithKeyWord(const std::string& keyword);
    void cancleSuggestRequest();
    void textChanged();
    void clearAction();
    void cancel();
    void hideKeyboard();
    // What the voice overlay heard: put into the field without asking for suggestions.
    void siriRecognizeText(const std::optional<std::string>& text);
    void unregisterTextChangeObserver();

    // The search key: records the trimmed keyword, reports the query and searches the text as typed.
    void statQuery(const std::string& keyword);

    void textFieldDidBeginEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;

  private:
    void build();
    static void handleSuggestReply(const std::any& model, bool failed, const std::string& keyword);
    UIButtonPtr clearButton() const;

    std::optional<std::string> text_;
};
