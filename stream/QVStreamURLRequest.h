#pragma once
// The older play-address request: a GET of "/tovik/geturl" on the "play" host whose properties form the
// query, with a deciphered reply read as the maker's platform, outside pages or other sites, in turn. The
// completion gets a ZMOrvuStreamRequestItem, a QVExternalStreamModel or a QVNetsVideoModel (each as a
// std::shared_ptr in the std::any), or none. The deciphered reply is never logged.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "App/API/ZMRequestBase.h"

class QVStreamURLRequest : public ZMRequestBase {
  public:
    static constexpr const char* kPath = "/tovik/geturl";
    using Completion = std::function<void(const std::any& model, std::shared_ptr<Error> error)>;

    QVStreamURLRequest();

    std::optional<std::string> gvid;
    std::optional<std::string> platid = std::string("17");
    std::optional<std::string> tss;
    std::optional<std::string> splatid = std::string("1701");
    std::optional<std::string> vtype;
    std::optional<std::string> playid;
    std::optional<std::string> key;
    std::optional<std::string> src = std::string("1");
    std::optional<std::string> p1 = std::string("0");
    std::optional<std::string> p2 = std::string("0s");
    std::optional<std::string> unique_id;
    std::optional<std::string> type;

    std::map<std::string, std::string> generateParamDict() const override;
    void startRequestWithBlock(Completion completion);
    void dealWithResponseJson(const std::optional<std::string>& text, std::shared_ptr<Error> error) override;

    // The reply's base64 text deciphered under the older reply key; none when it does not decipher.
    static std::optional<std::string> decipher(const std::string& text);
    // A deciphered reply read as the three layouts in turn: the model it gives, or none with the error of
    // the last reading that failed.
    static std::pair<std::any, std::shared_ptr<Error>> readReply(const std::string& plain);

  private:
    Completion completion_;
};
