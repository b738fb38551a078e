#pragma once
// The typed request of the favourites and history: parameterised by its reply model, it maps the reply
// itself and calls requestCompleteWithResponse with the model, or errorProcesser with the error. Each
// reply type names its endpoint by specialising QVResponseEndpoint (QVResponseEndpoints.h holds the
// application's). Make objects with std::make_shared.

#include <functional>
#include <memory>
#include <string>

#include "App/API/QVMapper.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVResponseEndpoints.h"

template <QVMappable T>
class QVRequestWithResponse : public QVRequestWithResponseBase {
  public:
    std::function<void(std::shared_ptr<T>)> requestCompleteWithResponse;

  protected:
    std::string endpointPath() const override { return QVResponseEndpoint<T>::path; }
    bool hasCompletion() const override { return static_cast<bool>(requestCompleteWithResponse); }
    bool deliverReply(const std::string& text) override {
        auto model = QVMapper<T>::fromJSONString(text);
        if (!model) {
            return false;
        }
        auto handler = requestCompleteWithResponse;
        handler(model);
        return true;
    }
};
