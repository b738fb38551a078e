#pragma once
// The process-wide instance of the engine settings: created by the main service at engine start and
// destroyed at its exit; the flat interface reads it.

#include "engine/front/common/Singleton.h"
#include "engine/transport/Enviroment.h"

namespace core::entrance {

class EngineEnviroment : public core::tarnel::Enviroment, public core::common::Singleton<EngineEnviroment> {
  public:
    EngineEnviroment() = default;
    ~EngineEnviroment() override = default;
};

}  // namespace core::entrance
