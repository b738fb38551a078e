#pragma once
// The oldest request style: an object whose own exported properties form the query of a GET sent with a
// 10-second time-out; the subclass's hook receives (reply text, nothing) or (nothing, error). Make objects
// with std::make_shared: completions hold the object weakly.

#include <map>
#include <memory>
#include <optional>
#include <string>

class Error;
class URLSessionDataTask;

class ZMRequestBase : public std::enable_shared_from_this<ZMRequestBase> {
  public:
    static constexpr double kDefaultTimeout = 10.0;

    ZMRequestBase();
    virtual ~ZMRequestBase();

    // Not exported: the endpoint address.
    std::optional<std::string> urlHead;
    std::optional<std::string> platform;
    std::optional<std::string> code;
    std::optional<std::string> plattype;
    std::optional<std::string> version;
    std::optional<std::string> uuid;
    std::optional<std::string> pl = std::string("1000010");
    std::optional<std::string> appv;
    std::optional<std::string> appfrom = std::string("appstore");

    // The exported properties that hold a value. Subclasses add theirs to the base's map.
    virtual std::map<std::string, std::string> generateParamDict() const;
    // urlHead, then "?" and the escaped parameters when there are any.
    std::string generateFullUrl() const;

    void startRequest();
    // Drops the held request's callbacks and cancels it.
    void stopRequest();

    virtual void dealWithResponseJson(const std::optional<std::string>& text, std::shared_ptr<Error> error);

    // The setting QVSettings::kLegacyRequestTimeout, 10 by default.
    static double requestTimeout();

  private:
    std::shared_ptr<URLSessionDataTask> request_;
};
