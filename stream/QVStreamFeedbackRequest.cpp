#include "stream/QVStreamFeedbackRequest.h"

QVStreamFeedbackRequest::QVStreamFeedbackRequest() {
    auto& hosts = TovikAPI::sharedInstance()._hosts;
    if (hosts && !hosts->play.empty()) {
        urlHeader = hosts->play + kPath;
    }
}
