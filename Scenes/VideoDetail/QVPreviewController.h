#pragma once
// The card a firm press on a feed item shows: the album's title at once, then, once its detail has arrived,
// rating, director, cast, release date or episode count and synopsis, with the rows its category does not
// use collapsed. The view comes from the interface resource "QVPreviewView".

#include <memory>

#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "Scenes/VideoDetail/QVDetailsParameterData.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

class Error;
class QVDetailsRequest;

class QVPreviewController : public UIViewController, public UINibOwner {
  public:
    static constexpr const char* kNibName = "QVPreviewView";

    QVPreviewController() = default;
    std::string className() const override { return "QVPreviewController"; }

    std::shared_ptr<QVDetailsParameterData> parameterData;
    std::shared_ptr<QVDetailsRequest> request;
    std::weak_ptr<UILabel> titleLabel, scoreLabel, castLabel, directorLabel, publishLabel,
        numberPlaytimesLabel, introLabel;
    std::shared_ptr<UIActivityIndicatorView> indicatorView;
    // The height and the bottom spacing of each optional row; both constants 0 collapse the row.
    std::weak_ptr<NSLayoutConstraint> scoreHeightConstraint, scoreBottomConstraint, castHeightConstraint,
        castBottomConstraint, directorHeightConstraint, directorBottomConstraint, publishdataHeightConstraint,
        publishdateBottomConstraint, playcountHeightConstraint, playcountBottomConstraint;

    // Screen width - 60 by screen height x 0.54.
    static CGSize preferredSize();

    void loadView() override;
    void viewDidLoad() override;

    // Shows the album (or only the title when there is none or an error).
    void fillWithAlbum(const QVDetailsItemsModelPtr& album, const std::shared_ptr<Error>& error);

  private:
    void loadAlbum();
};
