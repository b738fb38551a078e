#pragma once
// Lists the device's active IPv4 interfaces and refreshes their traffic counters.

#include <vector>

#include "engine/front/common/NetworkInterface.h"

namespace core::common {

class NetworkHelper {
  public:
    // Appends one record per IPv4 address of every interface that is up, in the system's order (an
    // interface with two addresses gives two records). False, logged, when the query fails.
    static bool getInterfaces(std::vector<NetworkInterface>& interfaces);

    // Refreshes `operational` and the counters of the interface named in the record; a name the system
    // has no statistics for leaves the record unchanged. Always true.
    static bool updateStatistics(NetworkInterface& interface);
};

}  // namespace core::common
