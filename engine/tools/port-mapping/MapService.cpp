#include "engine/tools/port-mapping/MapService.h"

#include "engine/front/common/Log.h"
#include "engine/tools/port-mapping/NatPmpServiceImpl.h"
#include "engine/tools/port-mapping/UpnpServiceImpl.h"

namespace tools::upnp {

MapServiceAdpter::MapServiceAdpter(boost::asio::io_context& ioService, MapEventListener* listener,
                                   const MapSettings& settings)
    : listener_(listener),
      upnp_(std::make_shared<UpnpServiceImpl>(ioService, this, settings)),
      natPmp_(std::make_shared<NatPmpServiceImpl>(ioService, this, settings)) {}

MapServiceAdpter::~MapServiceAdpter() {
    core::common::Log::trace("MapServiceAdpter::~MapServiceAdpter(%d)::Memory cleaned", __LINE__);
}

void MapServiceAdpter::map(const MapInfo& request) {
    upnp_->map(request);
}

void MapServiceAdpter::stop() {
    stopped_ = true;
    upnp_->stop();
    natPmp_->stop();
}

void MapServiceAdpter::onMapResult(const MapInfo& info, bool success) {
    if (stopped_) {
        return;
    }
    if (success) {
        if (listener_ != nullptr) {
            listener_->onMapResult(info, true);
        }
        return;
    }
    if (info.description == "VRN-UPNP" && info.status == MapInfo::kNoGateway) {
        natPmp_->map(info);
        return;
    }
    // The user takes every result as the end of its mapping: a failure met while a client still goes on
    // (a stray search reply, no gateway known yet) would be reported before the outcome.
    const bool ended = info.description == "VRN-NAT-PMP" ? natPmp_->runEnded() : upnp_->runEnded();
    if (!ended) {
        return;
    }
    if (listener_ != nullptr) {
        listener_->onMapResult(info, false);
    }
}

MapService::MapService(boost::asio::io_context& ioService, MapEventListener* listener,
                       const MapSettings& settings)
    : front_(std::make_shared<MapServiceAdpter>(ioService, listener, settings)) {}

void MapService::map(const MapInfo& request) {
    front_->map(request);
}

void MapService::stop() {
    front_->stop();
}

}  // namespace tools::upnp
