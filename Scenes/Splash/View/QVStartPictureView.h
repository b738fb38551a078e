#pragma once
// The overlay of the start screen: the start-picture layer (default picture, dimming, logo, slogans and,
// on the first start, the start button) and the interest-guidance layer (title bar, two tiles a row, the
// confirm bar), kept out of sight until the start button opens it. It reports through `completeHandler`:
// no list when there was nothing to choose from, else the chosen interests (possibly none). Make it with
// create(); it is the data source and delegate of its own table.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Scenes/Splash/QVInterestsurveyRequest.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVStartPictureView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    using CompleteHandler =
        std::function<void(const std::optional<std::vector<QVInterestsurveyItemModelPtr>>&)>;

    static constexpr const char* kDefaultImageName = "19-1 启动图6启动默认图";
    static constexpr const char* kLogoImageName = "启动图";
    static constexpr const char* kStartButtonImageName = "19-3 首次开启图enterBtn";
    static constexpr const char* kStartTitle = "开始观影";
    static constexpr const char* kStartButtonLabel = "进入";
    static constexpr double kStatusSeconds = 1.5;
    static constexpr double kGuidanceSeconds = 1.3;

    static std::shared_ptr<QVStartPictureView> create(CGRect frame);
    explicit QVStartPictureView(CGRect frame);
    std::string className() const override { return "QVStartPictureView"; }

    void setupUI();
    void setStartImg();
    void setupInterestUI();

    UIImageViewPtr bgImageView;
    UIImageViewPtr logoImageView;
    UIViewPtr bgView;
    UILabelPtr jieShao;
    UILabelPtr introduction;
    UIButtonPtr startButton;
    std::shared_ptr<UITableView> tableView;
    UIViewPtr headerView;
    UIViewPtr footerView;
    std::vector<bool> selectedArray;
    std::vector<QVInterestsurveyItemModelPtr> interestModel;
    CompleteHandler completeHandler;

    bool isFirst() const { return isFirst_; }
    void setIsFirst(bool first);
    bool isShowStartImg() const { return isShowStartImg_; }
    void setIsShowStartImg(bool show);
    void showStartImg(bool hidden);
    void setViewAlpha(double alpha);
    // The dimmed state over the owner's start video; animated over 1.5 s when asked.
    void setStartStatus(bool animated);
    void resetSubviews();
    const UIImageViewPtr& getBgImgView() const { return bgImageView; }
    const UIViewPtr& getBgView() const { return bgView; }

    void showInterestGuidanceView(UIControl& sender);
    void btnSelectedAction(UIControl& sender);
    void btnStartViewingAction(UIControl& sender);
    // The confirm button of the guidance bar.
    const UIButtonPtr& confirmButton() const { return confirmButton_; }

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;

  private:
    std::weak_ptr<QVStartPictureView> weakSelf();
    bool isFirst_ = true;
    bool isShowStartImg_ = false;
    UIButtonPtr confirmButton_;
};
using QVStartPictureViewPtr = std::shared_ptr<QVStartPictureView>;
