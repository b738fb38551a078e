// The JSON answers of the services a channel asks before it plays, each taken into a channel context
// as the engine takes it: the maker's GSLB (playlist location, nodes, reload interval), the partner's
// GSLB (its URL list), the node pool's GSLB and P2P selector answers, and the server time a time
// source gives in a JSON body or a "Date" header.
// Input: one option byte (mod 6: 0 GSLB, 1 partner GSLB, 2 pool GSLB, 3 selector, 4 time body,
// 5 time header), then the answer's body (the header's value for 5).

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/gslb/GslbClient.h"
#include "engine/channels/gslb/GslbKwal.h"
#include "engine/front/common/Singleton.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// What every answer is read against: one engine, and a fresh channel context for each answer.
struct Engine {
    Engine() { core::common::Singleton<core::tarnel::Enviroment>::createInstance(); }
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
};

}  // namespace

PALVUE_FUZZ_TARGET(service_reply) {
    static Engine* engine = new Engine();
    fuzz::FuzzInput input(data, size);
    const uint8_t option = input.byte() % 6;
    const std::string body = input.restText();
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    context.channelId = "0123abcd";
    switch (option) {
        case 0: {
            auto client = std::make_shared<logic::gslb::GslbOrvu>(engine->io, engine->clock, context, meta,
                                                                  engine->enviroment, nullptr);
            if (client->parseResponse(body))
                fuzz::require(!meta.metaUrl.empty(), "an accepted answer names the playlist");
            break;
        }
        case 1: {
            // The partner's client loads the system's trusted roots when it is made: made once.
            static core::tarnel::Context partnerContext;
            static core::tarnel::MetaData partnerMeta;
            static auto* partner =
                new logic::gslb::GslbKwal(engine->io, engine->clock, partnerContext, partnerMeta, nullptr);
            partnerContext = core::tarnel::Context();
            partnerMeta.metaUrl.clear();
            if (partner->parseResponse(body, "https://127.0.0.1/gslb"))
                fuzz::require(!partnerMeta.metaUrl.empty(), "an accepted answer names the playlist");
            break;
        }
        case 2:
        case 3: {
            auto pool = std::make_shared<protocol::base::Pool>(engine->enviroment, context, meta, engine->io,
                                                               nullptr, engine->clock);
            if (option == 2)
                pool->loadGslbResponse(body);
            else
                pool->loadSelectorResponse(body);
            break;
        }
        default: {
            const int64_t time = logic::base::BasicAuthorization::serverTimeOf(option == 5, body, body);
            fuzz::require(time <= 253402300799, "no server time past the year 9999");
            break;
        }
    }
    return 0;
}
