#pragma once
// The profile page of the logged-in user: head picture, nickname, sex, age and phone from the stored record,
// the pages that change nickname, sex and age, a new head picture (uploaded, then written into the
// profile), and the logout. Logging out always ends the session on this device, also without a network:
// the server is told when it can be reached, but the stored record and outside tokens are removed whatever
// it answers.

#include <memory>
#include <string>
#include <vector>

#include "Scenes/Feed/QVPicturePreviewView.h"
#include "platform/uikit/ImageCropViewController.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class QVLogoutRequest;
class QVUpdataUserinfoRequest;
class QVUploadUserHeadRequest;

class QVUserinfoViewController : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public QVPicturePreviewViewDelegate,
                                 public UIImagePickerControllerDelegate,
                                 public ImageCropViewControllerDelegate {
  public:
    // Takes the enlarged picture's backdrop out of the window.
    ~QVUserinfoViewController() override;
    std::string className() const override { return "QVUserinfoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Row texts from the stored record (head picture address, nickname, sex, age group, phone).
    void initUserInfo();
    void editName();
    void editSex();
    void editAge();
    // The head-picture sheet: photo library, camera or cancel.
    void editPortrait();
    // The picker on that source, or the permission alert when access was refused.
    void goPhotoAlbum();
    void goCamera();
    // The alert that leads to this app's page of the system settings, with `message` as its title.
    void openSettingsWithMessage(const std::string& message);
    // Uploads the cropped head picture (JPEG bytes), then writes its address into the profile; the stored
    // record changes only once the service accepted it, and not at all when the session of the crop ended
    // before the replies came.
    void setupRequest(const std::string& jpeg);
    void requestForLogout();
    // Shows the stored head picture enlarged over the window, grown from the head button; only for an
    // http(s) address.
    void picturePreviewAction(UIView& headButton);
    void closePicturePreviewView() override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void imageCropViewControllerDidCancelCrop(ImageCropViewController& controller) override;
    // Shows the cropped picture on the head button at once and uploads it as a small JPEG.
    void imageCropViewControllerDidCropImage(ImageCropViewController& controller,
                                             const std::shared_ptr<UIImage>& croppedImage) override;

    long numberOfSectionsInTableView(UITableView&) override { return 3; }
    long numberOfRowsInSection(UITableView&, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView&, long section) override;
    std::optional<double> heightForFooterInSection(UITableView&, long section) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;

    std::shared_ptr<QVUpdataUserinfoRequest> userinfoRequest;
    std::shared_ptr<QVUploadUserHeadRequest> uploadUserHeadRequest;
    std::shared_ptr<QVLogoutRequest> logoutRequest;
    std::shared_ptr<UITableView> tableView;
    // The black backdrop of the enlarged picture, kept transparent in the key window while unused.
    std::shared_ptr<UIView> showBgView = std::make_shared<UIView>();
    std::shared_ptr<QVPicturePreviewView> picturePreviewView;
    const std::vector<std::vector<std::string>> titleModel{
        {"头像", "昵称", "性别", "年龄"}, {"手机号"}, {"退出登录"}};
    std::vector<std::vector<std::string>> mockModel{
        {"5-1 菜单头像区默认未登录", "占位符", "男", ""}, {" "}, {"退出登录"}};

  private:
    bool phoneCollapsed() const { return mockModel[1][0].empty(); }
    // Ends the wait for a new head picture: the head row shows the stored address again from its next load.
    void dropPendingHead();
    // The cropped picture on its way to the service: the head row shows it through the reload that
    // returning from the crop screen brings.
    std::shared_ptr<UIImage> pendingHead_;
    void presentPicker(UIImagePickerControllerSourceType source, bool lowQuality);
};
