#pragma once
// How a play-history record reads as a list row and as a store key: the episode it stands for, its identity
// (video id "_" album id), its display title and its progress caption.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/API/Models/QVHistoryItem.h"

// The episode the record stands for: entry `playEpisode` (counted from 1) when it exists, else the first;
// none when the record has no videos.
std::shared_ptr<QVPlayableItem> historyCurrentVideo(const QVHistoryItem& item);
// The current episode's video id; empty when the record has no videos.
std::string historyVideoId(const QVHistoryItem& item);
// Video id, "_", album id.
std::string historyItemId(const QVHistoryItem& item);
// The identity a list row carries: the identity above, with "\" and "_" inside the video id written as
// "\\" and "\_", so the first bare "_" always ends the video id. Two records whose identities read alike
// (video "v_2" of album "a_1", video "v_2_a" of album "1") keep rows of their own.
std::string historyRowId(const QVHistoryItem& item);
// The (video id, album id) of a row identity; an identity without a bare "_" is a video id alone.
std::pair<std::string, std::string> historyRowIdParts(const std::string& rowId);
// Every (video id, album id) an identity can stand for, the split at the first "_" first. Ids may hold "_"
// themselves, so a caller keeps the candidate whose record gives back the same identity.
std::vector<std::pair<std::string, std::string>> historyItemIdCandidates(const std::string& itemId);
// The title shown in the list.
std::string historyDisplayTitle(const QVHistoryItem& item);
// How far the user watched, as the list's left caption.
std::string historyProgressCaption(const QVHistoryItem& item);
