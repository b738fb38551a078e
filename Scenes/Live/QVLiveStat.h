#pragma once
// The live screens' statistics on top of the shared statistics manager: the page id of a channel-list
// group, its page exposure, and the live identifier the live movie player reports with its play records.

#include <string>

// 1 gives "00S002004_3", 2 "00S002004_2", 3 "00S002004_4", 4 "00S002004_5", any other "00S002004_1".
std::string liveStationPageId(long groupIndex);
// A page view of the group's page id with reid "-" and acode "3".
void uploadLivePageExplosure(long groupIndex);
// The live identifier of the entry last opened from the live hall: the statistics manager's `liveId`.
std::string& liveStatLiveId();
