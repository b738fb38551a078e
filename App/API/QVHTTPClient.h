#pragma once
// The HTTP client under the request bases: sends a parameter map as a query, a form body or a JSON body
// through a URL session and hands back the reply as text. Any reply that arrives, whatever its status, is
// a reply; only a transport failure is an error. Completions run on the main run loop. A reply longer
// than the request's bound (counted unpacked) fails as too long (URLErrorDataLengthExceedsMaximum).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/API/TovikAPI.h"

class Error;
class HTTPURLResponse;
class URLSession;
class URLSessionDataTask;

class QVHTTPClient {
  public:
    enum class ParameterEncoding { URL, JSON };
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // (reply text or none, response or none, error or none).
    using Completion = std::function<void(const std::optional<std::string>&, std::shared_ptr<HTTPURLResponse>,
                                          std::shared_ptr<Error>)>;

    // The bound of a reply of the product service: its longest replies are pages of lists, well under it.
    static constexpr std::uint64_t kListReplyBytes = 4 * 1024 * 1024;

    explicit QVHTTPClient(std::shared_ptr<URLSession> session);
    // The default shared instance, on the shared session.
    static QVHTTPClient& defaultClient();

    const std::shared_ptr<URLSession>& session() const { return session_; }

    // GET and the other body-less methods put the parameters in the query; POST puts them in the body,
    // form-encoded or as one JSON object of text values. `timeout` 0 leaves the session's time-out. On a
    // request that cannot be formed (bad address) the completion gets the bad-URL error on the main loop.
    std::shared_ptr<URLSessionDataTask> request(const std::string& method, const std::string& address,
                                                const QVTextParams& parameters, ParameterEncoding encoding,
                                                const Headers& headers, double timeout, Completion completion,
                                                std::uint64_t maxReplyBytes = kListReplyBytes);
    // POST with a ready body and its content type; no parameters are added.
    std::shared_ptr<URLSessionDataTask> post(const std::string& address, const std::string& body,
                                             const std::optional<std::string>& contentType,
                                             const Headers& headers, double timeout, Completion completion,
                                             std::uint64_t maxReplyBytes = kListReplyBytes);

    // "k=v&k2=v2" with every key and value percent-escaped once (everything but letters, digits and
    // "-._~" plus the query characters "/" and "?").
    static std::string queryString(const QVTextParams& parameters);

    // Takes the task out of `task` and cancels it when it has not completed. A cancelled task never
    // completes, so `cancelled` is called on the main run loop instead, with the cancellation error.
    static void cancel(std::shared_ptr<URLSessionDataTask>& task,
                       std::function<void(std::shared_ptr<Error>)> cancelled);

  private:
    std::shared_ptr<URLSessionDataTask> send(const std::string& address, const std::string& method,
                                             const std::optional<std::string>& query,
                                             const std::optional<std::string>& body,
                                             const std::optional<std::string>& contentType,
                                             const Headers& headers, double timeout, Completion completion,
                                             std::uint64_t maxReplyBytes);

    std::shared_ptr<URLSession> session_;
};
