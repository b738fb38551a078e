#pragma once
// The gather server of the RTMFP tracker exchange: "/heartBeat?groupId=G&peerId=P&..." registers the
// peer in its group and, when it asks for peers ("query" other than 0), answers a random sample (at
// most "expect") of the ids of the group's other peers that have room, the way engines learn of each
// other; a peer silent for 30 s is forgotten. Groups are shared by every server of the process, so
// tests keep their group ids apart.

#include <string>

namespace httplib {
struct Request;
}

// Fills status and body for a heartbeat; false for any other path.
bool rtmfpTrackerReply(const httplib::Request& req, int& status, std::string& body);
