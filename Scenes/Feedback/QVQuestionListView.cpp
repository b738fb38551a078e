/*
 * Lays out question lists by hand: a header, a stack of question and answer rows, and a footer,
 * with the list sized to fit them. Callers set the header and footer texts first and the pairs
 * second, since only the pairs trigger updateSubviews(), which measures and stacks everything.
 * Rows are created on demand and kept for reuse. The type list uses rows with a separator line and
 * turns a tap into the index of the row it hit.
 */
#include "Scenes/Feedback/QVQuestionListView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

UILabelPtr questionLabelWith(const char* hex, double size) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setTextColor(UIColor::colorWithHexString(hex));
    label->setFont(UIFont::systemFontOfSize(size));
    // Zero means no limit on lines, so long texts wrap instead of being cut.
    label->setNumberOfLines(0);
    return label;
}

// The label's frame at (0, y), sized to its text wrapped within `width` and at least one line of its font
// high; returns its bottom edge.
double placeQuestionLabel(const UILabelPtr& label, double y, double width) {
    // The huge height leaves the width as the only limit on the text.
    auto size = label->sizeThatFits(CGSize{width, 1e6});
    double height = std::max(size.height, label->font() ? label->font()->lineHeight() : 0.0);
    label->setFrame(CGRect{0, y, std::min(size.width, width), height});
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

// Stacks the labels with 10 above the question and 5 between the two. A question 18 high and an
// answer 15 high occupy 10 to 28 and 33 to 48.
void QVBaseQuestionView::layoutSubviews() {
    double width = bounds().size.width;
    double y = placeQuestionLabel(questionLabel, 10, width);
    placeQuestionLabel(answerLabel, y + 5, width);
}

// Shrinks the row to its labels, going by the frames that layoutSubviews() has set, so that must
// run first. The origin returns to (0, 0) and the list positions the row afterwards.
void QVBaseQuestionView::updateFrame() {
    auto q = questionLabel->frame();
    auto a = answerLabel->frame();
    setFrame(CGRect{0, 0, std::max(q.size.width, a.size.width), a.origin.y + a.size.height});
}

QVQuestionTypeView::QVQuestionTypeView(CGRect frame)
    : QVBaseQuestionView(frame), lineView(std::make_shared<UIView>()) {
    lineView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
    // The separator spans the row, also once the list has given every row its widest width.
    lineView->autoresizingMask = UIViewAutoresizingFlexibleWidth;
}

void QVQuestionTypeView::setupUI() {
    QVBaseQuestionView::setupUI();
    addSubview(lineView);
}

void QVQuestionTypeView::layoutSubviews() {
    QVBaseQuestionView::layoutSubviews();
    auto a = answerLabel->frame();
    // The line sits 10 below the answer: an answer ending at 48 puts it at 58.
    lineView->setFrame(CGRect{0, a.origin.y + a.size.height + 10, bounds().size.width, 0.5});
}

void QVQuestionTypeView::updateFrame() {
    auto q = questionLabel->frame();
    auto a = answerLabel->frame();
    auto line = lineView->frame();
    // The row ends at the bottom of the line, so an answer ending at 48 gives a height of 58.5.
    // The line's own width is left out, as it merely follows the row.
    setFrame(CGRect{0, 0, std::max(q.size.width, a.size.width), line.origin.y + line.size.height});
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

// Sets and measures both labels but leaves the footer at the top and the rows where they are. The
// new sizes take effect in the list at the next updateSubviews(), which setQuestionAndAnswers()
// calls.
void QVQuestionListView::setHeaderAndFooterTexts(std::optional<QVQuestionPair> texts) {
    headerAndFooterTexts_ = std::move(texts);
    headerLabel->setText(headerAndFooterTexts_ ? headerAndFooterTexts_->first : "");
    footerLabel->setText(headerAndFooterTexts_ ? headerAndFooterTexts_->second : "");
    for (const auto& label : {headerLabel, footerLabel}) {
        label->setFrame(CGRect{0, 0, maxWidth, label->font() ? label->font()->lineHeight() : 0.0});
        auto size = label->sizeThatFits(CGSize{maxWidth, 1e6});
        label->setFrame(CGRect{0, 0, std::min(size.width, maxWidth), size.height});
    }
}

void QVQuestionListView::setQuestionAndAnswers(std::vector<QVQuestionPair> pairs) {
    questionAndAnswers_ = std::move(pairs);
    if (questionViews.size() < questionAndAnswers_.size()) {
        addQuestionViews(questionAndAnswers_.size() - questionViews.size());
    }
    // Surplus rows leave the screen but stay in questionViews. Going from five pairs to three
    // detaches rows 3 and 4, and a later list of five takes them up again. This is why
    // questionViews can be longer than the list of pairs.
    for (std::size_t i = questionAndAnswers_.size(); i < questionViews.size(); ++i) {
        questionViews[i]->removeFromSuperview();
    }
    updateSubviews();
}

// Decides the kind of row; the type list supplies its own version with a separator line.
std::shared_ptr<QVBaseQuestionView> QVQuestionListView::makeRow(CGRect frame) {
    return std::make_shared<QVBaseQuestionView>(frame);
}

void QVQuestionListView::addQuestionViews(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Starts at full width and no height; updateSubviews() works out the real size.
        auto row = makeRow(CGRect{0, 0, maxWidth, 0});
        row->setupUI();
        questionViews.push_back(row);
        addSubview(row);
    }
}

// Works in two passes: the first fills, measures and stacks the rows while tracking the widest,
// the second gives them all that width.
void QVQuestionListView::updateSubviews() {
    auto header = headerLabel->frame();
    double w = std::max(header.size.width, footerLabel->frame().size.width);
    double y = header.origin.y + header.size.height;
    const std::size_t n = questionAndAnswers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& row = questionViews[i];
        // A reused row may still have the narrower width of an earlier list, which would wrap the
        // new texts too soon, so each row is measured from the full width again.
        row->setFrame(CGRect{0, 0, maxWidth, 0});
        row->questionAndAnswer = questionAndAnswers_[i];
        row->questionLabel->setText(questionAndAnswers_[i].first);
        row->answerLabel->setText(questionAndAnswers_[i].second);
        // Called directly because updateFrame() needs the label frames now, not at the next layout
        // pass.
        row->layoutSubviews();
        row->updateFrame();
        w = std::max(w, row->frame().size.width);
        auto size = row->bounds().size;
        row->setFrame(CGRect{0, y, size.width, size.height});
        // Puts back a reused row that a shorter list had detached.
        if (!row->superview()) {
            addSubview(row);
        }
        y += size.height;
    }
    auto footer = footerLabel->bounds().size;
    footerLabel->setFrame(CGRect{0, y + 10, footer.width, footer.height});
    // The common width is known only once all rows are measured. With a header 120 wide and rows
    // 180 and 150 wide, both rows end up 180 wide.
    for (std::size_t i = 0; i < n; ++i) {
        auto f = questionViews[i]->frame();
        questionViews[i]->setFrame(CGRect{f.origin.x, f.origin.y, std::max(f.size.width, w), f.size.height});
    }
    auto f = frame();
    // Keeps the list's origin and fits its size. A header 18 high at the top, two rows of 58.5 and
    // a footer 18 high give 18 + 117 + 10 + 18 = 163.
    setFrame(CGRect{f.origin.x, f.origin.y, w, y + 10 + footer.height});
}

std::shared_ptr<QVQuestionTypeListView> QVQuestionTypeListView::make(CGRect frame) {
    auto list = std::make_shared<QVQuestionTypeListView>(frame);
    list->setupUI();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The list holds the recognizer, so a strong capture in its handler would keep the list alive
    // through itself.
    std::weak_ptr<QVQuestionTypeListView> weak = list;
    tap->addTarget(list, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            // The point is taken in the list's own coordinates, the same ones the row frames use.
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
    // The pair count keeps detached surplus rows, whose old frames remain, from being hit.
    for (std::size_t i = 0; i < questionAndAnswers().size() && i < questionViews.size(); ++i) {
        // The first row containing the point wins. With a header 18 high and rows of 58.5, row 0
        // spans 18 to 76.5, so a tap at y = 80 reports index 1. A tap on the header or footer
        // matches no row and does nothing.
        if (CGRectContainsPoint(questionViews[i]->frame(), point)) {
            if (auto owner = delegate.lock()) {
                owner->questionListViewDidSelectedIndex(*this, static_cast<std::int64_t>(i));
            }
            return;
        }
    }
}
