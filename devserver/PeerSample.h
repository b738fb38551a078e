#pragma once
// The peer trackers' one way of answering an asker: forget silent peers, then hand out a random sample
// of the others that still have room.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace devserver {

// Drops the members of a group not heard from within `forgetAfter` of `now`; returns the others, apart
// from `asker` and those that said they are full, in random order and at most `expect` of them (all
// when `expect` is not positive). Every asker gets its own sample, so that the first peers of a group
// are not the ones everybody tries. `Peer` has `full` and `seen`.
template <typename Peer, typename Random>
std::vector<typename std::map<std::string, Peer>::const_iterator> samplePeers(
    std::map<std::string, Peer>& members, const std::string& asker, std::chrono::steady_clock::time_point now,
    std::chrono::seconds forgetAfter, long expect, Random& random) {
    std::vector<typename std::map<std::string, Peer>::const_iterator> open;
    for (auto it = members.begin(); it != members.end();) {
        if (now - it->second.seen > forgetAfter) {
            it = members.erase(it);
            continue;
        }
        if (it->first != asker && !it->second.full)
            open.push_back(it);
        ++it;
    }
    std::shuffle(open.begin(), open.end(), random);
    if (expect > 0 && open.size() > static_cast<size_t>(expect))
        open.resize(static_cast<size_t>(expect));
    return open;
}

}  // namespace devserver
