#pragma once
// The overlay shown over the picture while a video loads or buffers: a rotating image over one line that
// says the video is loading (with the download speed once known), resumes from the last position, or is
// read from a downloaded copy.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVBufferingToastView : public UIView {
  public:
    static constexpr const char* kLoadingText = "玩命加载中...";
    static constexpr const char* kResumingText = "已从上次观看位置继续播放";
    static constexpr const char* kLocalText = "正从手机内存读取缓存数据...";
    static constexpr const char* kRotationKey = "buffering rotation";

    // Always 220 x 85, whatever frame is given.
    static std::shared_ptr<QVBufferingToastView> create(CGRect frame = CGRectZero);
    QVBufferingToastView() : UIView(CGRectMake(0, 0, 220, 85)) {}
    std::string className() const override { return "QVBufferingToastView"; }

    UIImageViewPtr refreshImageView;
    UILabelPtr speedLabel;
    bool isLocal() const { return isLocal_; }
    void setIsLocal(bool local);
    float speedByBytes() const { return speedByBytes_; }
    void setSpeedByBytes(float speed);
    bool connectionPlay = false;
    bool bAnimating = false;

    void setup();
    void start();
    void stop();

  private:
    bool isLocal_ = false;
    float speedByBytes_ = 0;
};

using QVBufferingToastViewPtr = std::shared_ptr<QVBufferingToastView>;
