#pragma once
// Short text toasts over a view, the way every screen tells the user something: a toast already over the
// view is reused (its mode kept), otherwise a text-only one is made that lets touches through and goes away
// once hidden.

#include <memory>
#include <string>

#include "platform/uikit/MBProgressHUD.h"

// Shows `message` over `view` and hides it after `interval` seconds.
void showToastMessage(const std::string& message, const std::shared_ptr<UIView>& view, double interval);
// The same with a detail line; both lines in the system font of 16 points.
void showDetailToastMessage(const std::string& message, const std::string& detail,
                            const std::shared_ptr<UIView>& view, double interval);
