#pragma once
// The play addresses of one quality level, in the order they are to be tried. Fetchers never make one
// with an empty list.

#include <memory>
#include <vector>

#include "platform/foundation/URL.h"
#include "stream/QVResolution.h"

struct QVResolutionItem {
    QVResolutionItem(QVResolution level, std::vector<URL> urls)
        : resolution(level), urlList(std::move(urls)) {}

    QVResolution resolution;
    std::vector<URL> urlList;
};

using QVResolutionItemPtr = std::shared_ptr<QVResolutionItem>;
