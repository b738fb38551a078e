#pragma once
// The engine's configuration: one flat JSON object whose member names are dotted configuration keys
// ("log.type", "core.entrance.hlsServer.port"). The main service fills it at start; components read it.

#include "engine/front/common/Singleton.h"
#include "engine/front/json/Value.h"

namespace core::common {

class GlobalConfigure : public Singleton<GlobalConfigure> {
  public:
    GlobalConfigure() : value_(json::objectValue) {}
    virtual ~GlobalConfigure() = default;

    json::Value& getValue() { return value_; }
    const json::Value& getValue() const { return value_; }
    void setValue(const json::Value& value) { value_ = value; }

  private:
    json::Value value_;
};

}  // namespace core::common
