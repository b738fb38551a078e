#include "Scenes/Player/QVWebViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/URL.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"

bool QVWebViewController::opensAddress(const std::string& address) {
    auto parsed = URL::URLWithString(address);
    if (!parsed || parsed->host().empty()) {
        return false;
    }
    std::string scheme = parsed->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

void QVWebViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 40});
    label->setText(url);
    view()->addSubview(label);
}
