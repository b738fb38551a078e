#pragma once
// The devserver's stand-in for the WebSocket peers' tracker and their P2P selector answer: "/query" for
// a group whose id begins with "wspeer" answers a success that names this server as the tracker and
// lets only WebSocket peers on, and "/vrn" registers the asking peer in its group and answers a random
// sample (at most "expect") of the group's other peers that have room, as a tracker spreads newcomers
// over a swarm. A peer is listed at the address it gave as "inip" (the engines' share servers listen on
// their own loopback addresses) or else the address it asked from; one silent for 30 s is forgotten.

#include <string>

namespace httplib {
struct Request;
}

// Fills status and body when the request is one of these routes; false for any other request.
bool webSocketTrackerReply(const httplib::Request& req, int& status, std::string& body);
