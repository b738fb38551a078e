#pragma once
// The navigation-bar items screens share: the back item (icon, optionally with a title) and the
// cache-management item, each after a negative fixed space that moves it towards the screen edge.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"

// [fixed space of -7, back item]; the back button shows "返回icon" ("点击返回icon" highlighted) and, with a
// title, the title after the icon in a button 120 points wider than the icon.
std::vector<UIBarButtonItemPtr> navigationBackButtonItems(const std::weak_ptr<void>& target,
                                                          UIControl::Action action, const std::string& title);
// [fixed space of -8, a 64 x 30 button titled "缓存管理"].
std::vector<UIBarButtonItemPtr> navigationCacheEditButtonItems(const std::weak_ptr<void>& target,
                                                               UIControl::Action action);
