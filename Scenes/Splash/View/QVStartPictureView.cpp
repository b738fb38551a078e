/*
 * Lays out the start picture and the interest survey in one view and moves between them by
 * changing alphas and constraints. The survey's bars and table are built outside the visible area
 * and slide in when the start button is pressed. The table reads interestModel, while
 * selectedArray records the ticks under the same indexes. Confirming collects the ticked interests
 * and passes them to completeHandler, which is also how the view reports that there was no survey
 * to show.
 */
#include "Scenes/Splash/View/QVStartPictureView.h"

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Splash/View/QVInterestGuidanceCell.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// Used both to look up a reusable row and to create one; the two must match or no row would be
// reused.
constexpr const char* kStartPictureCellId = "cell";

UIColorPtr startPictureBarColor() {
    return UIColor::colorWithRed(75 / 255.0, 75 / 255.0, 75 / 255.0, 0.85);
}

UILabelPtr startPictureSlogan(const char* text, double size, double whiteAlpha) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(size));
    label->textAlignment = NSTextAlignment::Center;
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::colorWithWhite(1, whiteAlpha));
    label->setText(text);
    return label;
}

}  // namespace

// Use this instead of the constructor: the setup needs an owning shared_ptr for
// shared_from_this(), and the constructor alone adds no subviews.
std::shared_ptr<QVStartPictureView> QVStartPictureView::create(CGRect frame) {
    auto view = std::make_shared<QVStartPictureView>(frame);
    view->setupUI();
    return view;
}

QVStartPictureView::QVStartPictureView(CGRect frame)
    : UIView(frame),
      bgImageView(std::make_shared<UIImageView>()),
      logoImageView(std::make_shared<UIImageView>()),
      bgView(std::make_shared<UIView>()),
      jieShao(std::make_shared<UILabel>()),
      introduction(std::make_shared<UILabel>()),
      startButton(UIButton::buttonWithType(UIButtonType::Custom)),
      tableView(std::make_shared<UITableView>()),
      headerView(std::make_shared<UIView>()),
      footerView(std::make_shared<UIView>()) {}

// The button handlers capture this weak pointer. A strong one would form a cycle, as the view owns
// the buttons and the buttons keep their handlers.
std::weak_ptr<QVStartPictureView> QVStartPictureView::weakSelf() {
    return std::static_pointer_cast<QVStartPictureView>(shared_from_this());
}

// The order sets the stacking: the survey parts are added later, so they lie above the picture,
// logo and start button once they slide in.
void QVStartPictureView::setupUI() {
    setStartImg();
    setupInterestUI();
}

void QVStartPictureView::setStartImg() {
    auto self = shared_from_this();
    // The black layer lies under the picture, so it shows through only once the picture is faded
    // or hidden.
    bgView->setAlpha(0.8);
    bgView->setBackgroundColor(UIColor::blackColor());
    addSubview(bgView);
    mas_makeConstraints(bgView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });

    bgImageView->setImage(imageWithName(kDefaultImageName));
    addSubview(bgImageView);
    mas_makeConstraints(bgImageView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });

    logoImageView->setImage(imageWithName(kLogoImageName));
    addSubview(logoImageView);
    mas_makeConstraints(logoImageView, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(self));
        make.centerY().equalTo(mas_centerY(self));
        make.height().equalTo(221.0);
        make.width().equalTo(142.0);
    });

    // These replace the labels made in the constructor, so a pointer to either label taken before
    // setup would refer to one that is never displayed.
    jieShao = startPictureSlogan("和懂你的人一起看", 18, 0.6);
    introduction = startPictureSlogan("Explore, with yours", 12, 0.5);
    // Both labels join the view before either is constrained, because the upper one is placed 10
    // points above the lower one and constraints between views need a common ancestor.
    addSubview(jieShao);
    addSubview(introduction);
    auto english = introduction;
    mas_makeConstraints(jieShao, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_top(english)).offset(-10);
        make.centerX().equalTo(mas_centerX(self));
    });
    mas_makeConstraints(introduction, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_bottom(self)).offset(-60);
        make.centerX().equalTo(mas_centerX(self));
    });

    // The insets run top, left, bottom, right, so 22 points at the bottom and at the right keep
    // their size when the image is stretched.
    auto background = imageWithName(kStartButtonImageName)->resizableImageWithCapInsets({0, 0, 22, 22});
    startButton->setBackgroundImage(background, UIControlStateNormal);
    startButton->setBackgroundImage(background, UIControlStateHighlighted);
    startButton->setTitle(kStartTitle, UIControlStateNormal);
    startButton->titleLabel()->setFont(UIFont::systemFontOfSize(21));
    startButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // Named apart from the confirm button, which carries the same title.
    startButton->accessibilityLabel = kStartButtonLabel;
    auto weak = weakSelf();
    // Touch-up outside is included, so a finger that slides off this 22-point-high button before
    // lifting still opens the survey.
    startButton->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto view = weak.lock()) {
                view->showInterestGuidanceView(sender);
            }
        },
        UIControlEventTouchUpInside | UIControlEventTouchUpOutside, "showInterestGuidanceView:");
    addSubview(startButton);
    auto dimming = bgView;
    mas_makeConstraints(startButton, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(dimming)).offset(-15);
        make.bottom().equalTo(mas_bottom(dimming)).offset(-27);
        make.width().equalTo(150.0);
        make.height().equalTo(22.0);
    });
}

// Parks the survey outside the view. In a view 568 points high the title bar spans -64 to 0, the
// bottom bar 568 to 632, and the table starts at 568. showInterestGuidanceView() later replaces
// these positions.
void QVStartPictureView::setupInterestUI() {
    auto self = shared_from_this();
    headerView->setBackgroundColor(startPictureBarColor());
    addSubview(headerView);
    mas_makeConstraints(headerView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(64.0);
        make.bottom().equalTo(mas_top(self));
    });
    auto title = std::make_shared<UILabel>();
    title->setText("请选择感兴趣的内容");
    title->setTextColor(UIColor::whiteColor());
    title->setFont(UIFont::systemFontOfSize(18));
    title->textAlignment = NSTextAlignment::Center;
    headerView->addSubview(title);
    auto header = headerView;
    mas_makeConstraints(title, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(header));
        make.top().equalTo(mas_top(header)).offset(32);
    });

    footerView->setBackgroundColor(startPictureBarColor());
    addSubview(footerView);
    mas_makeConstraints(footerView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(64.0);
        make.top().equalTo(mas_bottom(self));
    });
    confirmButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    confirmButton_->setClipsToBounds(true);
    confirmButton_->setTitle(kStartTitle, UIControlStateNormal);
    confirmButton_->layer()->cornerRadius = 5;
    confirmButton_->setBackgroundColor(UIColor::colorWithHexString("#c5242b"));
    auto weak = weakSelf();
    confirmButton_->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto view = weak.lock()) {
                view->btnStartViewingAction(sender);
            }
        },
        UIControlEventTouchUpInside, "btnStartViewingAction:");
    footerView->addSubview(confirmButton_);
    auto footer = footerView;
    mas_makeConstraints(confirmButton_, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(footer)).offset(72);
        make.right().equalTo(mas_right(footer)).offset(-72);
        make.bottom().equalTo(mas_bottom(footer)).offset(-13);
        make.height().equalTo(40.0);
    });

    auto owner = std::static_pointer_cast<QVStartPictureView>(self);
    // This shared_ptr form shares the view's existing reference count while pointing at its data
    // source base. Building one from the raw pointer alone would start a second count and delete
    // the view twice.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(owner, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(owner, this));
    // Row heights come from the constraints inside the cell; 44 is just the estimate used until a
    // row is measured.
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->estimatedRowHeight = 44;
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->setBackgroundColor(UIColor::clearColor());
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(mas_height(self));
        make.top().equalTo(mas_bottom(self)).priority(800);
    });
}

// Set this before setStartStatus(), because resetSubviews() reads the flag to decide between the
// button and the slogans.
void QVStartPictureView::setIsFirst(bool first) {
    isFirst_ = first;
    startButton->setHidden(!first);
}

// Switches the five picture parts together and leaves the start button alone, as that one follows
// setIsFirst(). The black layer also becomes fully opaque in place of its initial 0.8.
void QVStartPictureView::setIsShowStartImg(bool show) {
    isShowStartImg_ = show;
    bgView->setAlpha(1);
    // The explicit conversions give the list a single element type; a mix of view, image view and
    // label pointers would not compile.
    for (const auto& part : {bgView, UIViewPtr(bgImageView), UIViewPtr(logoImageView),
                             UIViewPtr(introduction), UIViewPtr(jieShao)}) {
        part->setHidden(!show);
    }
}

// The argument has the opposite sense to setIsShowStartImg(): true hides the parts. The stored
// isShowStartImg_ flag is not touched.
void QVStartPictureView::showStartImg(bool hidden) {
    bgView->setAlpha(1);
    for (const auto& part : {bgView, UIViewPtr(bgImageView), UIViewPtr(logoImageView),
                             UIViewPtr(introduction), UIViewPtr(jieShao)}) {
        part->setHidden(hidden);
    }
}

// Gives all five parts one alpha, which also overwrites the separate values set by
// resetSubviews().
void QVStartPictureView::setViewAlpha(double alpha) {
    for (const auto& part : {bgView, UIViewPtr(bgImageView), UIViewPtr(logoImageView),
                             UIViewPtr(introduction), UIViewPtr(jieShao)}) {
        part->setAlpha(alpha);
    }
}

// Moves the view to its waiting state, at once or over kStatusSeconds. Both ways end in
// resetSubviews(), so the final layout is the same.
void QVStartPictureView::setStartStatus(bool animated) {
    if (!animated) {
        resetSubviews();
        return;
    }
    auto weak = weakSelf();
    UIView::animateWithDuration(
        kStatusSeconds, 0, UIViewAnimationOptionCurveEaseOut,
        [weak] {
            if (auto view = weak.lock()) {
                view->resetSubviews();
            }
        },
        [](bool) {});
}

void QVStartPictureView::resetSubviews() {
    auto self = shared_from_this();
    // Updating changes just the vertical offset, to 30 points above the centre; the logo's size
    // and horizontal position stay as set up.
    mas_updateConstraints(logoImageView, [&](MASConstraintMaker& make) {
        make.centerY().equalTo(mas_centerY(self)).offset(-30);
    });
    // With the picture gone and the black layer at 0.4, whatever lies behind this view shows
    // through dimmed.
    bgImageView->setAlpha(0);
    bgView->setAlpha(0.4);
    if (isFirst_) {
        startButton->setAlpha(1);
        jieShao->setAlpha(0);
        introduction->setAlpha(0);
    }
    // The layout pass has to run here, inside the caller's animation block: without it the logo
    // would jump to its new place in a later pass instead of gliding there.
    layoutIfNeeded();
}

// Opens the survey, or ends the start screen's wait when there are no interests. The handler then
// gets nullopt, which differs from the empty list that btnStartViewingAction() sends when the
// survey was open but nothing was ticked.
void QVStartPictureView::showInterestGuidanceView(UIControl&) {
    if (interestModel.empty()) {
        if (completeHandler) {
            completeHandler(std::nullopt);
        }
        return;
    }
    // Light status bar text on the dark title bar that slides in under it.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
    auto weak = weakSelf();
    UIView::animateWithDuration(kGuidanceSeconds, [weak] {
        auto view = weak.lock();
        if (!view) {
            return;
        }
        view->logoImageView->setAlpha(0);
        view->bgView->setAlpha(0.8);
        view->startButton->setAlpha(0);
        // The constraints are remade, not added to: the old ones pin the table and bars outside
        // the view and would conflict with the new ones. At a height of 568 the table now spans 64
        // to 504, exactly between the two bars.
        mas_remakeConstraints(view->tableView, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(view));
            make.right().equalTo(mas_right(view));
            make.bottom().equalTo(mas_bottom(view)).offset(-64);
            make.top().equalTo(mas_top(view)).offset(64).priority(800);
        });
        mas_remakeConstraints(view->headerView, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(view));
            make.right().equalTo(mas_right(view));
            make.height().equalTo(64.0);
            make.top().equalTo(mas_top(view));
        });
        mas_remakeConstraints(view->footerView, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(view));
            make.right().equalTo(mas_right(view));
            make.height().equalTo(64.0);
            make.bottom().equalTo(mas_bottom(view));
        });
        // Applies the new constraints within the animation, so the table and bars slide in.
        view->layoutIfNeeded();
    });
}

// Toggles one interest. The tag is the interest's index plus 100: tag 103 means index 3, the right
// tile of section 1. A tag below 100 or past the end of selectedArray is ignored.
void QVStartPictureView::btnSelectedAction(UIControl& sender) {
    long index = sender.tag - 100;
    if (index < 0 || static_cast<size_t>(index) >= selectedArray.size()) {
        return;
    }
    // Both lines read the button's old state, so the record must be written before the button
    // flips. The flip then reaches the tile's observer, which updates the check mark.
    selectedArray[static_cast<size_t>(index)] = !sender.isSelected();
    sender.setSelected(!sender.isSelected());
}

// Collects the ticked interests in list order, not in the order they were tapped. The double bound
// stops at the shorter of the two arrays should their lengths differ.
void QVStartPictureView::btnStartViewingAction(UIControl&) {
    std::vector<QVInterestsurveyItemModelPtr> chosen;
    for (size_t i = 0; i < interestModel.size() && i < selectedArray.size(); ++i) {
        if (selectedArray[i]) {
            chosen.push_back(interestModel[i]);
        }
    }
    if (completeHandler) {
        completeHandler(chosen);
    }
}

// Each pair of interests is a section with one row, so that the section header can serve as the
// gap above it. Twenty interests give 10 sections; the division rounds down, so five give 2.
long QVStartPictureView::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(interestModel.size() / 2);
}

long QVStartPictureView::numberOfRowsInSection(UITableView&, long) {
    return 1;
}

std::optional<double> QVStartPictureView::heightForHeaderInSection(UITableView&, long) {
    return 10;
}

// A clear view of its own keeps the 10-point gap transparent, so the background stays visible
// between the rows.
UIViewPtr QVStartPictureView::viewForHeaderInSection(UITableView&, long) {
    auto gap = std::make_shared<UIView>();
    gap->setBackgroundColor(UIColor::clearColor());
    return gap;
}

UITableViewCellPtr QVStartPictureView::cellForRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
    // The cast gives null both when no row is waiting for reuse and when the waiting one is of
    // another class; a new row is made in either case.
    auto cell = std::dynamic_pointer_cast<QVInterestGuidanceCell>(
        table.dequeueReusableCellWithIdentifier(kStartPictureCellId));
    if (!cell) {
        cell = std::make_shared<QVInterestGuidanceCell>(UITableViewCellStyle::Default,
                                                        std::string(kStartPictureCellId));
    }
    auto section = static_cast<size_t>(indexPath.section());
    auto weak = weakSelf();
    for (size_t side = 0; side < 2; ++side) {
        // Section 0 holds indexes 0 and 1, section 1 holds 2 and 3. With 20 interests the last
        // section reaches 2 * 9 + 1 = 19, so the check below matters just when the list has become
        // shorter since the sections were counted.
        size_t index = 2 * section + side;
        if (index >= interestModel.size()) {
            continue;
        }
        const auto& entry = interestModel[index];
        const auto& tile = side == 0 ? cell->leftView() : cell->rightView();
        (side == 0 ? cell->leftModel : cell->rightModel) = entry;
        WebImageLoader::sharedLoader()->setImageWithURL(tile->posterImageView, entry ? entry->image : "",
                                                        nullptr);
        tile->titleLabel->setText(entry ? entry->title : "");
        // A reused tile still shows the state of its former interest, so the tick is restored from
        // selectedArray, the lasting record while rows scroll in and out.
        tile->setIsSelected(index < selectedArray.size() && selectedArray[index]);
        tile->selectedButton->addTarget(
            weak,
            [weak](UIControl& sender) {
                if (auto view = weak.lock()) {
                    view->btnSelectedAction(sender);
                }
            },
            UIControlEventTouchUpInside, "btnSelectedAction:");
        // The tag is rewritten on each fill, because btnSelectedAction() finds the interest by it
        // and a reused button would otherwise toggle the one it showed before.
        tile->selectedButton->tag = static_cast<long>(index) + 100;
    }
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    return cell;
}
