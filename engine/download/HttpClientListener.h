#pragma once
// Hears a download HttpClient's body pieces and the end of its request.

namespace logic::download {

class HttpClient;

class HttpClientListener {
  public:
    // A piece of an uncompressed body was appended to the client's body; the owner drains it.
    virtual void onHttpData(HttpClient* client) = 0;
    // The request has ended, successfully or not (a compressed body arrives whole, here).
    virtual void onHttpComplete(HttpClient* client) = 0;

  protected:
    ~HttpClientListener() = default;
};

}  // namespace logic::download
