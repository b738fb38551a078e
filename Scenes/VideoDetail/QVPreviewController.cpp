/*
 * Builds the preview card in code, finds its labels and constraints again by tag and identifier,
 * and fills them from one detail request. Control runs from loadView, which shows the title
 * already known, to viewDidLoad, which fixes the size and starts the request, and ends in
 * fillWithAlbum on the main queue. The view tree owns the labels and constraints while the
 * controller holds them weakly, so the helpers lock them first and do nothing when one is gone. A
 * row disappears by setting its height and the gap below it to 0, not by removing its label.
 */
#include "Scenes/VideoDetail/QVPreviewController.h"

#include <cstdio>
#include <cstdlib>

#include "Scenes/VideoDetail/QVDetailsRequest.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// The tags link buildPreviewView to loadView, which finds the labels through viewWithTag. They
// count up from 100, so the synopsis has 106, and each must be distinct. Their order does not set
// the order on the card: cast comes before director here but below it in the rows.
enum PreviewTag : long {
    kPreviewTitleTag = 100,
    kPreviewScoreTag,
    kPreviewCastTag,
    kPreviewDirectorTag,
    kPreviewPublishTag,
    kPreviewPlayCountTag,
    kPreviewIntroTag
};

// A row takes these 15 points plus the 6 below it, so collapsing one moves everything under it up
// by 21.
constexpr double kPreviewRowHeight = 15;
constexpr double kPreviewRowSpacing = 6;

// The card's interface resource: the title, the five optional rows and the synopsis, top to bottom; each
// optional row's height and its spacing to the next row carry the identifiers the card looks them up by.
std::vector<UIViewPtr> buildPreviewView(UINibOwner*) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 315, 360));
    root->setBackgroundColor(UIColor::whiteColor());
    auto label = [&](PreviewTag tag, double size, const char* colour) {
        auto made = std::make_shared<UILabel>();
        made->tag = tag;
        made->setFont(UIFont::systemFontOfSize(size));
        made->setTextColor(UIColor::colorWithHexString(colour));
        root->addSubview(made);
        return made;
    };
    auto title = label(kPreviewTitleTag, 17, "#222222");
    mas_makeConstraints(title, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(root)).offset(15);
        make.left().equalTo(mas_left(root)).offset(15);
        make.right().equalTo(mas_right(root)).offset(-15);
    });
    struct Row {
        PreviewTag tag;
        const char* height;
        const char* bottom;
    };
    const Row rows[] = {{kPreviewScoreTag, "scoreHeightConstraint", "scoreBottomConstraint"},
                        {kPreviewDirectorTag, "directorHeightConstraint", "directorBottomConstraint"},
                        {kPreviewCastTag, "castHeightConstraint", "castBottomConstraint"},
                        {kPreviewPublishTag, "publishdataHeightConstraint", "publishdateBottomConstraint"},
                        {kPreviewPlayCountTag, "playcountHeightConstraint", "playcountBottomConstraint"}};
    // These three describe the space above the next view, and placeBelow reads them by reference.
    // The first gap, 10 under the title, has no identifier and so stays when the score row
    // collapses: the director row then sits 10 below the title.
    UIViewPtr above = title;
    double gap = 10;
    const char* gapIdentifier = nullptr;
    auto placeBelow = [&](const UIViewPtr& view) {
        auto made = mas_makeConstraints(view, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_bottom(above)).offset(gap);
            make.left().equalTo(mas_left(root)).offset(15);
            make.right().equalTo(mas_right(root)).offset(-15);
        });
        // A row's bottom spacing is really the top constraint of the view under it, so it takes
        // the name from the row above. front() is that constraint only as long as make.top() comes
        // first in the block.
        if (gapIdentifier) {
            made.front()->layoutConstraints().front()->identifier = gapIdentifier;
        }
    };
    for (const auto& row : rows) {
        auto shown = label(row.tag, 12, "#666666");
        placeBelow(shown);
        auto height = mas_makeConstraints(
            shown, [&](MASConstraintMaker& make) { make.height().equalTo(kPreviewRowHeight); });
        height.front()->layoutConstraints().front()->identifier = row.height;
        above = shown;
        gap = kPreviewRowSpacing;
        gapIdentifier = row.bottom;
    }
    auto intro = label(kPreviewIntroTag, 13, "#444444");
    intro->setNumberOfLines(0);
    placeBelow(intro);
    // An upper limit rather than an equality: a short synopsis keeps its own height, and a long
    // one stops 15 points above the card's bottom.
    mas_makeConstraints(intro, [&](MASConstraintMaker& make) {
        make.bottom().lessThanOrEqualTo(mas_bottom(root)).offset(-15);
    });
    return {root};
}

const UINibRegistration kPreviewNib(QVPreviewController::kNibName, buildPreviewView);

// Walks the whole tree because constraints are not all installed on the root: a height sits on the
// label itself, a spacing between siblings on their common superview.
void collectPreviewConstraints(const UIViewPtr& view, std::vector<NSLayoutConstraintPtr>& out) {
    out.insert(out.end(), view->constraints().begin(), view->constraints().end());
    for (const auto& sub : view->subviews()) {
        collectPreviewConstraints(sub, out);
    }
}

// Both constants must go to 0, or the 6 points of spacing would remain as a hole. Nothing here
// restores them, so a collapsed row stays collapsed for as long as the view lives.
void collapsePreviewRow(const std::weak_ptr<NSLayoutConstraint>& height,
                        const std::weak_ptr<NSLayoutConstraint>& bottom) {
    for (const auto& weak : {height, bottom}) {
        if (auto constraint = weak.lock()) {
            constraint->setConstant(0);
        }
    }
}

void setPreviewText(const std::weak_ptr<UILabel>& label, const std::string& text) {
    if (auto shown = label.lock()) {
        shown->setText(text);
    }
}

}  // namespace

// A screen of 375 by 667 points gives a card of 315 by 360.18.
CGSize QVPreviewController::preferredSize() {
    CGRect screen = UIScreen::mainScreen().bounds();
    return CGSizeMake(screen.size.width - 60, screen.size.height * 0.54);
}

void QVPreviewController::loadView() {
    // Without a view from the resource an empty one stands in. The label and constraint lookups
    // then find nothing, and later text and collapse calls have no effect.
    auto views = loadNibNamed(kNibName, this);
    auto root = views.empty() ? std::make_shared<UIView>() : views.front();
    auto byTag = [&](long tag) { return std::dynamic_pointer_cast<UILabel>(root->viewWithTag(tag)); };
    titleLabel = byTag(kPreviewTitleTag);
    scoreLabel = byTag(kPreviewScoreTag);
    castLabel = byTag(kPreviewCastTag);
    directorLabel = byTag(kPreviewDirectorTag);
    publishLabel = byTag(kPreviewPublishTag);
    numberPlaytimesLabel = byTag(kPreviewPlayCountTag);
    introLabel = byTag(kPreviewIntroTag);
    setPreviewText(titleLabel, parameterData ? parameterData->title : std::string());
    // The rows are blank but keep their height while the request runs; they collapse only in
    // fillWithAlbum.
    for (const auto& label :
         {scoreLabel, castLabel, directorLabel, publishLabel, numberPlaytimesLabel, introLabel}) {
        setPreviewText(label, "");
    }
    std::vector<NSLayoutConstraintPtr> constraints;
    collectPreviewConstraints(root, constraints);
    // Pairs each identifier with the member it fills. The strings must match those in
    // buildPreviewView letter for letter, including "publishdata" for the height beside
    // "publishdate" for the spacing; a mismatch leaves the member empty, and that part of the row
    // would not collapse.
    std::pair<const char*, std::weak_ptr<NSLayoutConstraint>*> outlets[] = {
        {"scoreHeightConstraint", &scoreHeightConstraint},
        {"scoreBottomConstraint", &scoreBottomConstraint},
        {"castHeightConstraint", &castHeightConstraint},
        {"castBottomConstraint", &castBottomConstraint},
        {"directorHeightConstraint", &directorHeightConstraint},
        {"directorBottomConstraint", &directorBottomConstraint},
        {"publishdataHeightConstraint", &publishdataHeightConstraint},
        {"publishdateBottomConstraint", &publishdateBottomConstraint},
        {"playcountHeightConstraint", &playcountHeightConstraint},
        {"playcountBottomConstraint", &playcountBottomConstraint}};
    for (const auto& constraint : constraints) {
        for (auto& [identifier, outlet] : outlets) {
            if (constraint->identifier == identifier) {
                *outlet = constraint;
            }
        }
    }
    // The members are weak, so until this call only the local root keeps the labels and
    // constraints alive.
    setView(root);
}

void QVPreviewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Has to come before loadAlbum, which centres the spinner from this size: for a card 315 wide
    // its left edge is (315 - 30) / 2 = 142.5.
    preferredContentSize = preferredSize();
    loadAlbum();
}

void QVPreviewController::loadAlbum() {
    indicatorView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    indicatorView->setFrame(
        CGRectMake((preferredContentSize.width - 30) / 2, (preferredContentSize.height - 30) / 2, 30, 30));
    indicatorView->startAnimating();
    view()->addSubview(indicatorView);

    // The member keeps the request object until fillWithAlbum drops it.
    request = std::make_shared<QVDetailsRequest>();
    request->dynamicParameters = {{"id", parameterData ? parameterData->gaid : std::string()},
                                  {"cid", parameterData ? parameterData->cid : 0},
                                  {"index", "0"}};
    // The callback holds the card weakly, so a card dismissed before the answer can be freed and
    // the answer is then ignored.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    request->startRequest([weakSelf](const std::any& model, std::shared_ptr<Error> error) {
        QVDetailsItemsModelPtr album;
        // An empty result leaves album null, which fillWithAlbum treats like an error. A result of
        // any type other than QVDetailsItemsModelPtr would make any_cast throw.
        if (model.has_value()) {
            album = std::any_cast<QVDetailsItemsModelPtr>(model);
        }
        DispatchQueue::main().async([weakSelf, album, error] {
            if (auto card = std::static_pointer_cast<QVPreviewController>(weakSelf.lock())) {
                card->fillWithAlbum(album, error);
            }
        });
    });
}

void QVPreviewController::fillWithAlbum(const QVDetailsItemsModelPtr& album,
                                        const std::shared_ptr<Error>& error) {
    // The spinner goes before the outcome is checked, so it does not keep turning after a failure.
    if (indicatorView) {
        indicatorView->stopAnimating();
        indicatorView->removeFromSuperview();
        indicatorView = nullptr;
    }
    request = nullptr;
    // Placed ahead of the early return, so the play count row takes no space whatever the outcome.
    collapsePreviewRow(playcountHeightConstraint, playcountBottomConstraint);
    if (!album || error) {
        return;
    }
    const auto& metadata = album->metadata;
    auto releaseRow = [&] {
        if (album->publishDate.empty()) {
            collapsePreviewRow(publishdataHeightConstraint, publishdateBottomConstraint);
        } else {
            setPreviewText(publishLabel, "上映时间：" + album->publishDate);
        }
    };
    // The label is a parameter because the category decides which row shows metadata entry 0: the
    // director row for 1, 2 and 16, the cast row for 4.
    auto firstMetadataRow = [&](const std::weak_ptr<UILabel>& label,
                                const std::weak_ptr<NSLayoutConstraint>& height,
                                const std::weak_ptr<NSLayoutConstraint>& bottom) {
        if (!metadata.empty() && !metadata.front().empty()) {
            setPreviewText(label, metadata.front());
        } else {
            collapsePreviewRow(height, bottom);
        }
    };
    switch (album->categoryId) {
        case 1:
        case 2:
            // Entry 1 goes to the cast row and entry 0 to the director row. With a single entry
            // the cast row collapses and the director row still shows.
            if (metadata.size() >= 2) {
                setPreviewText(castLabel, metadata[1]);
            } else {
                collapsePreviewRow(castHeightConstraint, castBottomConstraint);
            }
            firstMetadataRow(directorLabel, directorHeightConstraint, directorBottomConstraint);
            releaseRow();
            break;
        case 3:
            collapsePreviewRow(castHeightConstraint, castBottomConstraint);
            collapsePreviewRow(directorHeightConstraint, directorBottomConstraint);
            releaseRow();
            break;
        case 16:
            collapsePreviewRow(castHeightConstraint, castBottomConstraint);
            firstMetadataRow(directorLabel, directorHeightConstraint, directorBottomConstraint);
            // The release row carries the episode count here, and the date only decides whether it
            // shows. With episoNum "40" and episoLatest "12" it reads "共40集" when isEnd is "1" and
            // "更新至12集" otherwise.
            if (album->publishDate.empty()) {
                collapsePreviewRow(publishdataHeightConstraint, publishdateBottomConstraint);
            } else if (album->isEnd == "1") {
                setPreviewText(publishLabel, "共" + album->episoNum + "集");
            } else {
                setPreviewText(publishLabel, "更新至" + album->episoLatest + "集");
            }
            break;
        case 4: {
            firstMetadataRow(castLabel, castHeightConstraint, castBottomConstraint);
            collapsePreviewRow(directorHeightConstraint, directorBottomConstraint);
            // The latest issue comes from the parameters the card was opened with, not from the
            // loaded album, so null parameters collapse the row.
            std::string latest = parameterData ? parameterData->episoLatest : std::string();
            if (latest.empty()) {
                collapsePreviewRow(publishdataHeightConstraint, publishdateBottomConstraint);
            } else {
                setPreviewText(publishLabel, "期数: " + latest);
            }
            break;
        }
        default:
            break;
    }

    if (auto label = scoreLabel.lock()) {
        // Read as the phone reads a number from text: its numeric start, 0 when there is none.
        double score = std::strtod(album->score.c_str(), nullptr);
        char value[32];
        // One decimal is shown even for whole numbers: "9" becomes 9.0 and "7.84" becomes 7.8.
        std::snprintf(value, sizeof value, "%.1f", score);
        auto font = UIFont::systemFontOfSize(12);
        NSAttributedString text("评分：",
                                {.font = font, .foregroundColor = UIColor::colorWithHexString("#666666")});
        text.append(NSAttributedString(
            value, {.font = font, .foregroundColor = UIColor::colorWithHexString("#ff9200")}));
        label->setAttributedText(text);
    }
    // An empty score was written as 0.0 just above, and collapsing the row keeps that from
    // showing. A score of "0" is not empty, so its row stays and reads 0.0.
    if (album->score.empty()) {
        collapsePreviewRow(scoreHeightConstraint, scoreBottomConstraint);
    }
    setPreviewText(numberPlaytimesLabel, "播放次数：" + album->playCount);
    if (auto label = introLabel.lock()) {
        label->setAttributedText(NSAttributedString(
            album->description,
            {.foregroundColor = UIColor::colorWithHexString("#444444"), .lineSpacing = 4.0}));
    }
}
