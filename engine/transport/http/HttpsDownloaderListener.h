#pragma once
// Receives the body notifications and the completion of an HttpsDownloader's requests.

namespace core::tarnel {

class HttpsDownloader;

class HttpsDownloaderListener {
  public:
    // Body bytes of an uncompressed response were appended to the client's responseBody.
    virtual bool onHttpsDownloadData(HttpsDownloader* client) {
        (void)client;
        return false;
    }
    // The request chain has ended, whatever its outcome.
    virtual bool onHttpsDownloadCompleted(HttpsDownloader* client) = 0;

  protected:
    ~HttpsDownloaderListener() = default;
};

}  // namespace core::tarnel
