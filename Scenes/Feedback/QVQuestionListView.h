#pragma once
// The lists inside an editor's chat bubble: a header, one row per (question, answer) pair and a footer,
// laid out by hand within `maxWidth` and sized to their content. QVQuestionTypeListView is the greeting's
// list of question types, whose rows report a tap to its delegate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

using QVQuestionPair = std::pair<std::string, std::string>;

class QVBaseQuestionView : public UIView {
  public:
    explicit QVBaseQuestionView(CGRect frame = CGRectZero);
    std::string className() const override { return "QVBaseQuestionView"; }

    UILabelPtr questionLabel;
    UILabelPtr answerLabel;
    std::optional<QVQuestionPair> questionAndAnswer;

    // Adds the labels; run once the row is owned (addQuestionViews does).
    virtual void setupUI();

    // Places the labels, each as wide as its text wrapped within the row's width.
    void layoutSubviews() override;
    // Sizes the row to its labels: as wide as the wider one, down to the last of its parts.
    virtual void updateFrame();
};

class QVQuestionTypeView : public QVBaseQuestionView {
  public:
    explicit QVQuestionTypeView(CGRect frame = CGRectZero);
    std::string className() const override { return "QVQuestionTypeView"; }

    UIViewPtr lineView;
    void setupUI() override;
    // The separator 10 under the answer, as wide as the row.
    void layoutSubviews() override;
    void updateFrame() override;
};

class QVQuestionListView : public UIView {
  public:
    // A list with its labels in place; make lists through here.
    static std::shared_ptr<QVQuestionListView> make(CGRect frame = CGRectZero);
    explicit QVQuestionListView(CGRect frame = CGRectZero);
    std::string className() const override { return "QVQuestionListView"; }

    double maxWidth = 0;
    UILabelPtr headerLabel;
    UILabelPtr footerLabel;
    // Rows are only appended; those beyond the pairs shown are detached and kept for later.
    std::vector<std::shared_ptr<QVBaseQuestionView>> questionViews;

    const std::optional<QVQuestionPair>& headerAndFooterTexts() const { return headerAndFooterTexts_; }
    void setHeaderAndFooterTexts(std::optional<QVQuestionPair> texts);
    const std::vector<QVQuestionPair>& questionAndAnswers() const { return questionAndAnswers_; }
    void setQuestionAndAnswers(std::vector<QVQuestionPair> pairs);

    virtual void setupUI();
    virtual void addQuestionViews(std::size_t count);
    void updateSubviews();

  protected:
    virtual std::shared_ptr<QVBaseQuestionView> makeRow(CGRect frame);

  private:
    std::optional<QVQuestionPair> headerAndFooterTexts_;
    std::vector<QVQuestionPair> questionAndAnswers_;
};

class QVQuestionTypeListViewDelegate {
  public:
    virtual ~QVQuestionTypeListViewDelegate() = default;
    virtual void questionListViewDidSelectedIndex(QVQuestionListView& list, std::int64_t index) = 0;
};

class QVQuestionTypeListView : public QVQuestionListView {
  public:
    // Attaches its tap recogniser; make it through here.
    static std::shared_ptr<QVQuestionTypeListView> make(CGRect frame = CGRectZero);
    explicit QVQuestionTypeListView(CGRect frame = CGRectZero);
    std::string className() const override { return "QVQuestionTypeListView"; }

    std::weak_ptr<QVQuestionTypeListViewDelegate> delegate;
    // A tap at a point of the list: the row whose frame holds it, across and down, is reported.
    void handleTapAt(CGPoint point);

  protected:
    std::shared_ptr<QVBaseQuestionView> makeRow(CGRect frame) override;
};
