#pragma once
// The small mark beside a comment written on this device: a turning sign while it is being sent, the
// still "not sent" picture after sending failed (a tap on it asks to send again). The floor rows and the
// comment footers show the same mark.

#include <functional>
#include <memory>

#include "platform/uikit/UIImageView.h"

namespace comment_send_marker {

constexpr const char* kNotSentIcon = "13-10 半屏语音提示评论未发送";
constexpr const char* kSendingFrames[] = {
    "13-10 半屏语音提示loading 1", "13-10 半屏语音提示loading 2", "13-10 半屏语音提示loading 3",
    "13-10 半屏语音提示loading 4", "13-10 半屏语音提示loading 5", "13-10 半屏语音提示loading 6",
    "13-10 半屏语音提示loading 7", "13-10 半屏语音提示loading 8", "13-10 半屏语音提示loading"};

// A hidden mark whose single tap runs `tapped`.
std::shared_ptr<UIImageView> make(std::function<void()> tapped);
// Shows the send state: 1 sending (turning), 2 not sent (still), 0 nothing; other states change nothing.
void show(UIImageView& marker, long state);
// Hidden and still.
void hide(UIImageView& marker);

}  // namespace comment_send_marker
