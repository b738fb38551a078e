#pragma once
// The protocols and channels name the engine's clock and timer as their own.

#include "engine/transport/Clock.h"

namespace protocol::base {

using core::tarnel::Clock;
using core::tarnel::ManualClock;
using core::tarnel::Timer;

}  // namespace protocol::base
