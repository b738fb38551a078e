#pragma once
// The port mapping service: asks the home gateway to forward an external port to a local server, by
// UPnP first and, only when no UPnP gateway answers the search, by NAT-PMP. Each request ends in one
// result for the listener: failures met while a client still goes on are not passed on.

#include <memory>

#include "engine/tools/port-mapping/MapInfo.h"

namespace boost::asio {
class io_context;
}

namespace tools::upnp {

class UpnpServiceImpl;
class NatPmpServiceImpl;

// Owns the two protocol clients and decides between their results.
class MapServiceAdpter : public MapEventListener, public std::enable_shared_from_this<MapServiceAdpter> {
  public:
    MapServiceAdpter(boost::asio::io_context& ioService, MapEventListener* listener,
                     const MapSettings& settings);
    ~MapServiceAdpter() override;

    void map(const MapInfo& request);
    void stop();
    void onMapResult(const MapInfo& info, bool success) override;

  private:
    MapEventListener* listener_;
    std::shared_ptr<UpnpServiceImpl> upnp_;
    std::shared_ptr<NatPmpServiceImpl> natPmp_;
    bool stopped_ = false;
};

class MapService : public std::enable_shared_from_this<MapService> {
  public:
    MapService(boost::asio::io_context& ioService, MapEventListener* listener,
               const MapSettings& settings = MapSettings());
    virtual ~MapService() = default;

    void map(const MapInfo& request);
    // Must be called before the service is released; nothing is reported afterwards.
    void stop();

  private:
    std::shared_ptr<MapServiceAdpter> front_;
};

}  // namespace tools::upnp
