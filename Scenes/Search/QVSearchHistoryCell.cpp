/*
 * Builds a keyword row and a section header, both laid out with constraints inside their
 * contentView. In each, create first makes the object and then runs setupUI, which attaches the
 * subviews. Later calls to setTitle and setIsHistory change only texts and visibility, so the
 * constraints are made once. Taps on the header's clear button travel through btnAction to
 * clearHandler.
 */
#include "Scenes/Search/QVSearchHistoryCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVSearchHistoryCell> QVSearchHistoryCell::create(UITableViewCellStyle style,
                                                                 const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSearchHistoryCell>(style, reuseIdentifier);
    // The constructor only makes the subviews; without this call they would never be attached or
    // given constraints.
    cell->setupUI();
    return cell;
}

QVSearchHistoryCell::QVSearchHistoryCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier),
      titleLabel(std::make_shared<UILabel>()),
      seperatorView(std::make_shared<UIView>()) {}

void QVSearchHistoryCell::setupUI() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::blackColor());
    content->addSubview(titleLabel);
    // The label has to be in the content view already, because constraints between two views need
    // a common ancestor.
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.top().equalTo(content);
        make.right().equalTo(mas_right(content)).offset(-10);
        // Together with the top and the height of 44 this makes the row 45 high, leaving the last
        // point to the separator.
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
        make.height().equalTo(44.0);
    });
    seperatorView->setBackgroundColor(UIColor::blackColor());
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
}

void QVSearchHistoryCell::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    // The label shows no value and an empty title alike; title() still tells them apart.
    titleLabel->setText(title.value_or(""));
}

void QVSearchHistoryCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    // Comes after the base call so that it replaces any background set there, and a selected row
    // looks like the others.
    contentView()->setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<QVSearchHistoryHeaderView> QVSearchHistoryHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVSearchHistoryHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

QVSearchHistoryHeaderView::QVSearchHistoryHeaderView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier),
      titleLabel(std::make_shared<UILabel>()),
      clearButton(UIButton::buttonWithType(UIButtonType::Custom)),
      seperatorView(std::make_shared<UIView>()) {}

void QVSearchHistoryHeaderView::setupUI() {
    // A plain view without colour takes the place of the standard header background.
    setBackgroundView(std::make_shared<UIView>());
    auto content = contentView();
    // Matches the initial isHistory_ of true, so the header is consistent even before setIsHistory
    // is called.
    titleLabel->setText("搜索历史");
    titleLabel->setTextColor(UIColor::colorWithWhite(1, 0.7));
    titleLabel->setFont(UIFont::systemFontOfSize(12));
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.centerY().equalTo(content);
        make.width().equalTo(300.0);
    });
    clearButton->setTitle("清空", UIControlStateNormal);
    // weak_from_this() yields a usable pointer only once a shared_ptr owns the header, which is
    // why this is not done in the constructor. Neither the weak target nor the raw this makes the
    // button, a child of the header, own it.
    clearButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    content->addSubview(clearButton);
    mas_makeConstraints(clearButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(content);
        make.centerY().equalTo(content);
        make.width().equalTo(64.0);
        make.height().equalTo(44.0);
    });
    seperatorView->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
}

void QVSearchHistoryHeaderView::setIsHistory(bool isHistory) {
    isHistory_ = isHistory;
    titleLabel->setText(isHistory ? "搜索历史" : "热门搜索");
    // Set in both directions, so a header can switch from hot words back to history.
    clearButton->setHidden(!isHistory);
}

void QVSearchHistoryHeaderView::btnAction() {
    if (clearHandler) {
        // The copy keeps the function alive while it runs, even if it replaces clearHandler or
        // causes the header to be destroyed.
        auto handler = clearHandler;
        handler();
    }
}
