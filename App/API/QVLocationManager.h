#pragma once
// The process-wide location service, as far as the request frame reads it: the city that the location
// request reported for the device, empty until one is known. Read at every refresh of the common
// parameters, from any thread.

#include <mutex>
#include <string>

class QVLocationManager {
  public:
    static QVLocationManager& sharedInstance();

    std::string city() const;
    void setCity(std::string city);

  private:
    mutable std::mutex mutex_;
    std::string city_;
};
