#pragma once
// Receives the body notifications and the completion of an HttpDownloader's requests.

namespace core::tarnel {

class HttpDownloader;

class HttpDownloaderListener {
  public:
    // Body bytes of an uncompressed response were appended to the client's responseBody.
    virtual bool onHttpDownloadData(HttpDownloader* client) {
        (void)client;
        return false;
    }
    // The request chain has ended, whatever its outcome.
    virtual bool onHttpDownloadCompleted(HttpDownloader* client) = 0;

  protected:
    ~HttpDownloaderListener() = default;
};

}  // namespace core::tarnel
