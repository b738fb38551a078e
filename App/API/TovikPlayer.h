#pragma once
// The platform identifiers of the play-address and stream requests, read from the "player-params" section
// of the configuration resource; each is the decimal text of an integer.

#include <string>

struct TovikPlayer {
    std::string platid;
    std::string netdisk;
    std::string live;
    std::string splatid;
};
