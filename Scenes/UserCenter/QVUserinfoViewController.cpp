/*
 * Shows the stored user's profile as a table and starts every change to it. initUserInfo copies
 * the session record into mockModel, the cells read from there, and a tapped row pushes an edit
 * page, whose result shows up when this page appears again and reloads. A new head picture goes
 * from picker to crop page to upload, and then into a profile update; pendingHead_ stands in for
 * the stored picture meanwhile. The enlarged picture lies on the window, outside the page's own
 * view. Logging out announces itself, tells the server, clears the session and leaves the page, in
 * an order that matters.
 */
#include "Scenes/UserCenter/QVUserinfoViewController.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUploadUserHeadRequest.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "App/API/UtilUser.h"
#include "App/UtilHelper.h"
#include "App/View/ImageLoader.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/UserCenter/QVChoicePages.h"
#include "Scenes/UserCenter/QVProfileFieldPage.h"
#include "Scenes/UserCenter/QVUserNameViewController.h"
#include "Scenes/UserCenter/QVUserinfoCell.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

// The backdrop is a child of the window, not of this page's view, so it would stay there after the
// page is gone if it were not taken off here.
QVUserinfoViewController::~QVUserinfoViewController() {
    showBgView->removeFromSuperview();
}

void QVUserinfoViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    login_support::setPageTitle(*this, "用户信息");
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    view()->addSubview(tableView);
    // picturePreviewView is made only when there is a key window; as long as it is empty,
    // picturePreviewAction returns without doing anything.
    if (auto window = UIWindow::keyWindow()) {
        showBgView->setFrame(window->frame());
        // Invisible until picturePreviewAction raises it to 1; closePicturePreviewView brings it
        // back to 0.
        showBgView->setAlpha(0);
        showBgView->setBackgroundColor(UIColor::blackColor());
        window->addSubview(showBgView);
        picturePreviewView = QVPicturePreviewView::create(CGRectZero);
        picturePreviewView->setBackgroundColor(UIColor::blackColor());
        picturePreviewView->setClipsToBounds(true);
        picturePreviewView->delegate = self;
        showBgView->addSubview(picturePreviewView);
    }
    // initUserInfo leaves mockModel alone when nobody is stored, so this is what gives the age row
    // its text for an unknown age in that case.
    mockModel[0][3] =
        UtilUser::getAgeDesc(QVUserSession::storedUser() ? QVUserSession::storedUser()->age : std::nullopt);
}

// Runs on each return from an edit page as well as the first time. mockModel has to be refreshed
// before the reload, because the cells take their text from it.
void QVUserinfoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    initUserInfo();
    if (tableView) {
        tableView->reloadData();
    }
    QVStatManager::defaultStat().pageviewStart("00S0020013", "-", "3");
}

void QVUserinfoViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    MobClick::endLogPageView("Mob_edit_userinfo");
}

// Copies the session record into the slots the table reads: section 0 holds head address, name,
// gender and age, section 1 the phone number. Without a stored user the former values stay.
void QVUserinfoViewController::initUserInfo() {
    auto user = QVUserSession::storedUser();
    if (!user) {
        return;
    }
    mockModel[0][0] = user->imageUrl.value_or("");
    mockModel[0][1] = user->userName.value_or("");
    mockModel[0][2] = user->gender.value_or("");
    mockModel[0][3] = UtilUser::getAgeDesc(user->age);
    mockModel[1][0] = user->phoneNumber ? *user->phoneNumber : " ";
}

// The counts come from titleModel, but cellForRowAtIndexPath uses the same section and row on
// mockModel too, so a row added to one must be added to the other.
long QVUserinfoViewController::numberOfRowsInSection(UITableView&, long section) {
    return static_cast<long>(titleModel[static_cast<std::size_t>(section)].size());
}

UITableViewCellPtr QVUserinfoViewController::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    // All row kinds share one reuse identifier, so a cell may come back from any other kind. That
    // is why everything a kind can hide or show is first reset to the plain row and only then
    // adjusted.
    auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) {
        cell = std::make_shared<QVUserinfoCell>(UITableViewCellStyle::Subtitle, "cell");
    }
    auto section = static_cast<std::size_t>(indexPath.section());
    auto row = static_cast<std::size_t>(indexPath.row());
    cell->titleLabel->setText(titleModel[section][row]);
    cell->contentLabel->setText(mockModel[section][row]);
    // The phone row can shrink to a height of 0.01; without clipping, its labels would still be
    // drawn over the neighbouring rows.
    cell->contentView()->setClipsToBounds(true);
    cell->state = QVUserinfoCell::CellState::Normal;
    cell->titleLabel->setHidden(false);
    cell->contentLabel->setHidden(false);
    cell->nextImageView->setHidden(false);
    cell->userHeaderButton->setHidden(true);
    cell->logoutLabel->setHidden(true);
    if (section == 0 && row == 0) {
        cell->state = QVUserinfoCell::CellState::UserHeader;
        cell->contentLabel->setHidden(true);
        cell->userHeaderButton->setHidden(false);
        std::weak_ptr<QVUserinfoViewController> weakPage =
            std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
        // A reused cell still has the handler from its last use. Without this removal the handlers
        // would pile up and one tap would start the preview several times.
        cell->userHeaderButton->removeTarget(nullptr, UIControlEventTouchUpInside);
        cell->userHeaderButton->addTarget(
            weakPage,
            [weakPage](UIControl& sender) {
                if (auto page = weakPage.lock()) {
                    page->picturePreviewAction(sender);
                }
            },
            UIControlEventTouchUpInside);
        // This slot holds the picture's address, not a text to read, which is why the row hides
        // its content label.
        const auto& address = mockModel[0][0];
        // A freshly cropped picture goes first, so that a reload during the upload does not bring
        // the old one back.
        if (pendingHead_) {
            cell->userHeaderButton->setImage(pendingHead_, UIControlStateNormal);
        } else if (address.rfind("http", 0) == 0) {
            // The load can finish after the cell is gone, so it holds the button weakly. If no
            // image comes, the button keeps what it shows.
            std::weak_ptr<UIButton> button = cell->userHeaderButton;
            WebImageLoader::sharedLoader()->loadImageWithURL(
                address, [button](UIImagePtr image, std::shared_ptr<Error>, bool) {
                    if (auto shown = button.lock(); shown && image) {
                        shown->setImage(image, UIControlStateNormal);
                    }
                });
        }
    } else if (section == 1) {
        // No arrow, because didSelectRowAtIndexPath does nothing for this section.
        cell->state = QVUserinfoCell::CellState::PhoneNumber;
        cell->nextImageView->setHidden(true);
    } else if (section == 2) {
        cell->state = QVUserinfoCell::CellState::Logout;
        cell->titleLabel->setHidden(true);
        cell->contentLabel->setHidden(true);
        cell->nextImageView->setHidden(true);
        cell->logoutLabel->setHidden(false);
    }
    return cell;
}

std::optional<double> QVUserinfoViewController::heightForRowAtIndexPath(UITableView&,
                                                                        const NSIndexPath& indexPath) {
    if (indexPath.section() == 0 && indexPath.row() == 0) {
        return 80;
    }
    // A collapsed phone section keeps its place in the models and section numbers, so logout
    // remains section 2. Row, header and footer together then take 0.03 points instead of 44 + 10
    // + 10 = 64.
    return indexPath.section() == 1 && phoneCollapsed() ? 0.01 : 44;
}

std::optional<double> QVUserinfoViewController::heightForHeaderInSection(UITableView&, long section) {
    // Not plain 0, which a grouped UITableView may take as a request for its default header
    // height.
    return section == 1 && phoneCollapsed() ? 0.01 : 10;
}

std::optional<double> QVUserinfoViewController::heightForFooterInSection(UITableView&, long section) {
    return section == 1 && phoneCollapsed() ? 0.01 : 10;
}

// The row numbers follow the order in which initUserInfo fills section 0, so moving a row there
// means moving its case here.
void QVUserinfoViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    if (indexPath.section() == 0) {
        switch (indexPath.row()) {
            case 0:
                editPortrait();
                break;
            case 1:
                editName();
                break;
            case 2:
                editSex();
                break;
            case 3:
                editAge();
                break;
            default:
                break;
        }
    } else if (indexPath.section() == 2) {
        // On the next turn, as a table row's selection would.
        std::weak_ptr<QVUserinfoViewController> weak =
            std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                self->requestForLogout();
            }
        });
    }
}

// The edit page starts from the text shown in the row, not from a fresh look at the session; the
// same holds for gender and age below.
void QVUserinfoViewController::editName() {
    auto page = std::make_shared<QVUserNameViewController>();
    page->nameString = mockModel[0][1];
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

void QVUserinfoViewController::editSex() {
    auto page = std::make_shared<QVSetSexViewController>();
    page->sexString = mockModel[0][2];
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

void QVUserinfoViewController::editAge() {
    auto page = std::make_shared<QVEditAgeViewController>();
    page->setTitle(mockModel[0][3]);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

// Reached by a tap on the row beside the picture. A tap on the picture itself goes to the button's
// own target and opens the preview.
void QVUserinfoViewController::editPortrait() {
    MobClick::beginLogPageView("Mob_edit_head_portrait");
    std::weak_ptr<QVUserinfoViewController> weak =
        std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    auto sheet =
        UIAlertController::alertControllerWithTitle("", "修改头像", UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle("手机相册", UIAlertActionStyle::Default, [weak](auto&) {
        if (auto self = weak.lock()) {
            self->goPhotoAlbum();
        }
    }));
    sheet->addAction(UIAlertAction::actionWithTitle("拍照", UIAlertActionStyle::Default, [weak](auto&) {
        if (auto self = weak.lock()) {
            self->goCamera();
        }
    }));
    sheet->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel, [](auto&) {
        MobClick::endLogPageView("Mob_edit_head_portrait");
    }));
    presentViewController(sheet, true);
}

void QVUserinfoViewController::goPhotoAlbum() {
    auto status = PHPhotoLibrary::authorizationStatus();
    // Only a definite refusal is sent to the settings. A status not yet determined goes on to the
    // picker.
    if (status == PHAuthorizationStatus::Denied || status == PHAuthorizationStatus::Restricted) {
        openSettingsWithMessage("请在iPhone的“设置 - Palvue”选项中，开启访问“相册”权限.");
        return;
    }
    presentPicker(UIImagePickerControllerSourceType::PhotoLibrary, true);
}

void QVUserinfoViewController::goCamera() {
    auto status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
    if (status == AVAuthorizationStatus::Denied || status == AVAuthorizationStatus::Restricted) {
        openSettingsWithMessage("请在iPhone的“设置 - Palvue”选项中，开启访问“相机”权限.");
        return;
    }
    // A device without a camera, such as a simulator, gets the photo library instead.
    presentPicker(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera)
                      ? UIImagePickerControllerSourceType::Camera
                      : UIImagePickerControllerSourceType::PhotoLibrary,
                  false);
}

void QVUserinfoViewController::presentPicker(UIImagePickerControllerSourceType source, bool lowQuality) {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->sourceType = source;
    // The picker's own editing is off because the chosen picture goes to ImageCropViewController
    // for a round crop.
    picker->allowsEditing = false;
    if (lowQuality) {
        picker->videoQuality = UIImagePickerControllerQualityType::Low;
    }
    picker->delegate = std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    presentViewController(picker, true);
}

// The message is passed as the alert's title and the body stays empty. Declining just closes the
// alert.
void QVUserinfoViewController::openSettingsWithMessage(const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(message, "", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("不", UIAlertActionStyle::Cancel, [](auto&) {}));
    alert->addAction(UIAlertAction::actionWithTitle("马上开启", UIAlertActionStyle::Default,
                                                    [](auto&) { UtilHelper::jumpToAppSetting(); }));
    presentViewController(alert, true);
}

void QVUserinfoViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    auto picture = info.originalImage;
    // Closed without animation, so that the push of the crop page below does not meet a dismissal
    // still in motion. The picker is closed even when it delivers no original image, and nothing
    // else happens then.
    picker.dismissViewControllerAnimated(false);
    if (!picture) {
        return;
    }
    auto crop = std::make_shared<ImageCropViewController>(picture, ImageCropMode::Circle);
    crop->delegate = std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    if (auto navigation = navigationController()) {
        navigation->pushViewController(crop, true);
    }
}

void QVUserinfoViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

// Only leaves the crop page: a picture cropped earlier and its running upload are not touched.
void QVUserinfoViewController::imageCropViewControllerDidCancelCrop(ImageCropViewController&) {
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void QVUserinfoViewController::imageCropViewControllerDidCropImage(
    ImageCropViewController&, const std::shared_ptr<UIImage>& croppedImage) {
    // Set before the pop, since returning to this page reloads the table and the head cell must
    // find the new picture by then.
    pendingHead_ = croppedImage;
    if (tableView) {
        // The table returns no cell for a row that is off screen; cellForRowAtIndexPath then
        // applies pendingHead_ when the row is next built.
        if (auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(
                tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)))) {
            cell->userHeaderButton->setImage(croppedImage, UIControlStateNormal);
        }
    }
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    // Quality runs from 0 to 1, so 0.1 compresses hard and keeps the upload small. The page itself
    // goes on showing the uncompressed crop.
    setupRequest(UIImageJPEGRepresentation(*croppedImage, 0.1));
}

// Redraws nothing by itself; the stored address counts again the next time the head cell is built.
void QVUserinfoViewController::dropPendingHead() {
    pendingHead_.reset();
}

// Enlarges the head picture from the tapped button to the full screen width. It works from the
// stored address, so a crop still being uploaded is not what it shows. Everything it needs is
// checked again in the callback, because page, button or window may be gone when the image
// arrives.
void QVUserinfoViewController::picturePreviewAction(UIView& headButton) {
    auto user = QVUserSession::storedUser();
    if (!user || !user->imageUrl || user->imageUrl->rfind("http", 0) != 0 || !picturePreviewView) {
        return;
    }
    std::weak_ptr<QVUserinfoViewController> weak =
        std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    std::weak_ptr<UIView> weakButton = headButton.shared_from_this();
    ImageLoader::sharedLoader()->imageForUrl(
        *user->imageUrl, [weak, weakButton](UIImagePtr image, const std::string&) {
            auto self = weak.lock();
            auto button = weakButton.lock();
            auto window = UIWindow::keyWindow();
            if (!self || !button || !window || !self->picturePreviewView) {
                return;
            }
            if (!image) {
                image = imageWithName("5-1 菜单头像区默认未登录");
            }
            // The backdrop fills the window, so the button's bounds must be turned into window
            // coordinates for the picture to grow out of the very spot that was tapped.
            auto start = button->convertRectToView(button->bounds(), window.get());
            self->picturePreviewView->setFrame(start);
            self->picturePreviewView->imageView->setImage(image);
            // The backdrop went on the window when the page loaded: a stack presented since (the profile of a
            // first login) lies over it, and so may the backdrop of another profile page.
            if (self->showBgView->superview() != window) {
                window->addSubview(self->showBgView);
            }
            self->showBgView->setFrame(window->bounds());
            window->bringSubviewToFront(self->showBgView);
            self->showBgView->setAlpha(1);
            auto screen = window->bounds().size;
            auto size = image ? image->size() : CGSize{1, 1};
            // Scales the height with the width: a 200 x 100 image on a screen 400 x 800 becomes
            // 400 x 200 and ends at y = (800 - 200) / 2 = 300. A width of 0 would divide by zero
            // and gets a square instead.
            double height = size.width > 0 ? size.height * screen.width / size.width : screen.width;
            auto preview = self->picturePreviewView;
            UIView::animateWithDuration(0.3, [preview, screen, height] {
                preview->setFrame({0, (screen.height - height) / 2, screen.width, height});
            });
        });
}

// Fades the backdrop but leaves it on the window, ready for the next preview. The animation holds
// its own reference to the view, not to the page.
void QVUserinfoViewController::closePicturePreviewView() {
    auto backdrop = showBgView;
    UIView::animateWithDuration(0.3, [backdrop] { backdrop->setAlpha(0); });
}

// Works in two requests: the first uploads the JPEG and yields its address, the second writes that
// address into the profile as "img". The stored user changes only after the second is accepted, so
// a failure in between leaves the record with its old picture.
void QVUserinfoViewController::setupRequest(const std::string& jpeg) {
    MBProgressHUD::showHUDAddedTo(view(), true);
    if (uploadUserHeadRequest) {
        uploadUserHeadRequest->cancelRequest();
    }
    uploadUserHeadRequest = std::make_shared<QVUploadUserHeadRequest>();
    uploadUserHeadRequest->userHeaderImage = jpeg;
    std::weak_ptr<QVUserinfoViewController> weak =
        std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    // The picture belongs to the user of the crop: once that session is over it goes into no profile.
    uploadUserHeadRequest->startRequest(
        [weak, cropped = QVUserSession::storedUser()](const std::optional<std::string>& file,
                                                      std::shared_ptr<Error> error) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Comes before the checks, so that a failed upload does not leave the progress display
            // on the page; the second request shows a new one.
            MBProgressHUD::hideHUDForView(self->view(), true);
            if (error || !file || profile_field::sessionEnded(cropped)) {
                self->dropPendingHead();
                return;
            }
            if (self->userinfoRequest) {
                self->userinfoRequest->cancelRequest();
            }
            MBProgressHUD::showHUDAddedTo(self->view(), true);
            // Read anew for its token, and kept by the callback so that the reply can be matched
            // with the session that sent it.
            auto user = QVUserSession::storedUser();
            self->userinfoRequest = std::make_shared<QVUpdataUserinfoRequest>();
            self->userinfoRequest->dynamicParameters = {
                {"img", *file}, {"token", user ? user->token.value_or("") : std::string()}};
            self->userinfoRequest->startRequest(
                [weak, user, address = *file](const std::any& model, std::shared_ptr<Error> failure) {
                    auto page = weak.lock();
                    if (!page) {
                        return;
                    }
                    MBProgressHUD::hideHUDForView(page->view(), true);
                    // Done for success and failure alike: either the new address is about to be
                    // stored, or the old one applies again.
                    page->dropPendingHead();
                    // The pointer form of any_cast gives null for a reply of another type, where
                    // the reference form would throw.
                    auto reply = std::any_cast<QVUpdataUserinfoModel>(&model);
                    if (failure || !reply || profile_field::sessionEnded(user)) {
                        return;
                    }
                    // The request itself went through but the server refused the change; its own
                    // message tells the user why.
                    if (reply->code != 0) {
                        login_support::toast(reply->msg);
                        return;
                    }
                    login_support::toast("头像修改成功");
                    if (user) {
                        user->imageUrl = address;
                        QVUserSession::store(*user);
                        QVHistoryController1::shared()->loadHistoryItemsFromRemote(
                            [](const std::vector<std::shared_ptr<QVHistoryItem>>&, bool) {}, nullptr);
                    } else {
                        QVUserSession::removeUser();
                    }
                    UserDefaults::standardUserDefaults()->synchronize();
                    // The same order as in viewWillAppear. With pendingHead_ dropped, the reloaded
                    // head cell now fetches the picture from its new address.
                    page->initUserInfo();
                    page->tableView->reloadData();
                });
        });
}

void QVUserinfoViewController::requestForLogout() {
    if (logoutRequest) {
        logoutRequest->cancelRequest();
    }
    auto& center = NotificationCenter::defaultCenter();
    // While the record, and with it the token, still exists: the shell uploads the local history.
    center.postNotificationName(QVWillLogoutNotification);
    // The server is told with the token still in the common parameters; its answer changes nothing here,
    // so an unreachable server cannot keep the user logged in on this device.
    logoutRequest = std::make_shared<QVLogoutRequest>();
    logoutRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
    std::weak_ptr<UIViewController> weak = shared_from_this();
    // Runs only after this method has returned, so the session is cleared and both notifications
    // are out before the page is popped. The page is held weakly in case it has gone by then.
    DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (auto navigation = self ? self->navigationController() : nullptr) {
            navigation->popViewControllerAnimated(true);
        }
    });
    // Clearing precedes the two notifications, so that observers who look up the stored user find
    // the session already ended.
    QVUserSession::clear();
    center.postNotificationName(QVUserPostNotiName::Logout);
    center.postNotificationName(QVLogoutNotification);
}
