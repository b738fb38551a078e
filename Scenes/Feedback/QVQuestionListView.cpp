#include "Scenes/Feedback/QVQuestionListView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

UILabelPtr questionLabelWith(const char* hex, double size) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setTextColor(UIColor::colorWithHexString(hex));
    label->setFont(UIFont::systemFontOfSize(size));
    label->setNumberOfLines(0);
    return label;
}

// Places the label at (x, y) fitted to `width`; its height is at least one line of its font.
double placeQuestionLabel(const UILabelPtr& label, double y, double width) {
    auto size = label->sizeThatFits(CGSize{width, 1e6});
    double height = std::max(size.height, label->font() ? label->font()->lineHeight() : 0.0);
    label->setFrame(CGRect{0, y, width, height});
    return y + height;
}

}  // namespace

QVBaseQuestionView::QVBaseQuestionView(CGRect frame)
    : UIView(frame),
      questionLabel(questionLabelWith("#c5242b", 15)),
      answerLabel(questionLabelWith("#444444", 12)) {}

void QVBaseQuestionView::setupUI() {
    addSubview(questionLabel);
    addSubview(answerLabel);
}

void QVBaseQuestionView::updateFrame() {
    questionLabel->setText(questionAndAnswer ? questionAndAnswer->first : "");
    answerLabel->setText(questionAndAnswer ? questionAndAnswer->second : "");
    double width = frame().size.width;
    double y = placeQuestionLabel(questionLabel, 10, width);
    y = placeQuestionLabel(answerLabel, y + 5, width);
    auto f = frame();
    setFrame(CGRect{f.origin.x, f.origin.y, width, y + 10});
}

QVQuestionTypeView::QVQuestionTypeView(CGRect frame)
    : QVBaseQuestionView(frame), lineView(std::make_shared<UIView>()) {
    lineView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
}

void QVQuestionTypeView::setupUI() {
    QVBaseQuestionView::setupUI();
    addSubview(lineView);
}

void QVQuestionTypeView::updateFrame() {
    QVBaseQuestionView::updateFrame();
    auto f = frame();
    lineView->setFrame(CGRect{0, f.size.height - 0.5, f.size.width, 0.5});
}

QVQuestionListView::QVQuestionListView(CGRect frame)
    : UIView(frame),
      headerLabel(questionLabelWith("#444444", 15)),
      footerLabel(questionLabelWith("#444444", 15)) {}

std::shared_ptr<QVQuestionListView> QVQuestionListView::make(CGRect frame) {
    auto list = std::make_shared<QVQuestionListView>(frame);
    list->setupUI();
    return list;
}

void QVQuestionListView::setupUI() {
    addSubview(headerLabel);
    addSubview(footerLabel);
}

void QVQuestionListView::setHeaderAndFooterTexts(std::optional<QVQuestionPair> texts) {
    headerAndFooterTexts_ = std::move(texts);
    headerLabel->setText(headerAndFooterTexts_ ? headerAndFooterTexts_->first : "");
    footerLabel->setText(headerAndFooterTexts_ ? headerAndFooterTexts_->second : "");
    placeQuestionLabel(headerLabel, 0, maxWidth);
    placeQuestionLabel(footerLabel, 0, maxWidth);
}

void QVQuestionListView::setQuestionAndAnswers(std::vector<QVQuestionPair> pairs) {
    questionAndAnswers_ = std::move(pairs);
    if (questionViews.size() < questionAndAnswers_.size()) {
        addQuestionViews(questionAndAnswers_.size() - questionViews.size());
    }
    for (std::size_t i = questionAndAnswers_.size(); i < questionViews.size(); ++i) {
        questionViews[i]->removeFromSuperview();
    }
    updateSubviews();
}

std::shared_ptr<QVBaseQuestionView> QVQuestionListView::makeRow(CGRect frame) {
    return std::make_shared<QVBaseQuestionView>(frame);
}

void QVQuestionListView::addQuestionViews(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto row = makeRow(CGRect{0, 0, maxWidth, 0});
        row->setupUI();
        questionViews.push_back(row);
        addSubview(row);
    }
}

void QVQuestionListView::updateSubviews() {
    double y = placeQuestionLabel(headerLabel, 0, maxWidth);
    for (std::size_t i = 0; i < questionAndAnswers_.size(); ++i) {
        auto& row = questionViews[i];
        if (!row->superview()) {
            addSubview(row);
        }
        row->questionAndAnswer = questionAndAnswers_[i];
        row->setFrame(CGRect{0, y, maxWidth, 0});
        row->updateFrame();
        y += row->frame().size.height;
    }
    y = placeQuestionLabel(footerLabel, y + 5, maxWidth);
    auto f = frame();
    setFrame(CGRect{f.origin.x, f.origin.y, maxWidth, y});
}

std::shared_ptr<QVQuestionTypeListView> QVQuestionTypeListView::make(CGRect frame) {
    auto list = std::make_shared<QVQuestionTypeListView>(frame);
    list->setupUI();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<QVQuestionTypeListView> weak = list;
    tap->addTarget(list, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->handleTapAt(recognizer.locationInView(self.get()));
        }
    });
    list->addGestureRecognizer(tap);
    return list;
}

QVQuestionTypeListView::QVQuestionTypeListView(CGRect frame) : QVQuestionListView(frame) {}

std::shared_ptr<QVBaseQuestionView> QVQuestionTypeListView::makeRow(CGRect frame) {
    return std::make_shared<QVQuestionTypeView>(frame);
}

void QVQuestionTypeListView::handleTapAt(CGPoint point) {
    for (std::size_t i = 0; i < questionAndAnswers().size() && i < questionViews.size(); ++i) {
        auto f = questionViews[i]->frame();
        if (point.y >= f.origin.y && point.y < f.origin.y + f.size.height) {
            if (auto owner = delegate.lock()) {
                owner->questionListViewDidSelectedIndex(*this, static_cast<std::int64_t>(i));
            }
            return;
        }
    }
}
