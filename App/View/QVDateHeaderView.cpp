/*
 * The constructor fixes the whole layout with constraints on the content view, so the header
 * adapts to a new width without layout code of its own. After that, setDate changes nothing but
 * the stored date and the label's text.
 */
#include "App/View/QVDateHeaderView.h"

#include "platform/uikit/UIFont.h"

namespace {

// Makes the view's attribute equal the other's plus the constant; with no other view the constant
// is the size itself.
void add(const UIViewPtr& container, const UIViewPtr& view, NSLayoutAttribute attribute,
         const UIViewPtr& other, NSLayoutAttribute otherAttribute, double constant) {
    container->addConstraint(NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelation::Equal,
                                                                    other, otherAttribute, 1, constant));
}

}  // namespace

QVDateHeaderView::QVDateHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      dateLabel(std::make_shared<UILabel>()),
      seperatorView(std::make_shared<UIView>()) {
    using A = NSLayoutAttribute;
    const auto& content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    dateLabel->setTextColor(UIColor::colorWithHexString("999999"));
    dateLabel->setFont(UIFont::systemFontOfSize(12));
    content->addSubview(dateLabel);
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    content->addSubview(seperatorView);
    // Left on, the autoresizing masks would turn into constraints of their own and clash with the
    // ones below.
    dateLabel->translatesAutoresizingMaskIntoConstraints = false;
    seperatorView->translatesAutoresizingMaskIntoConstraints = false;

    // "|-10-[dateLabel(300)]" and "V:|-18-[dateLabel]"
    add(content, dateLabel, A::Leading, content, A::Leading, 10);
    add(content, dateLabel, A::Width, nullptr, A::NotAnAttribute, 300);
    // No height or bottom is given, so the label takes its height from its text.
    add(content, dateLabel, A::Top, content, A::Top, 18);
    // "|[seperatorView]|" and "V:[seperatorView(1)]|"
    add(content, seperatorView, A::Leading, content, A::Leading, 0);
    add(content, seperatorView, A::Trailing, content, A::Trailing, 0);
    add(content, seperatorView, A::Height, nullptr, A::NotAnAttribute, 1);
    add(content, seperatorView, A::Bottom, content, A::Bottom, 0);
}

std::string QVDateHeaderView::className() const {
    return "QVDateHeaderView";
}

void QVDateHeaderView::setDate(std::optional<std::string> date) {
    date_ = std::move(date);
    // No date and an empty date look alike on screen; date() still tells them apart.
    dateLabel->setText(date_.value_or(""));
}
