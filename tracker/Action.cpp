/*
 * Builds a named action stamped with the moment of its construction.
 */
#include "tracker/Action.h"

#include "tracker/TrackerUtil.h"

namespace orlis {

Action::Action(std::string name) : timestamp(nowMs()), action(std::move(name)) {}

}  // namespace orlis
