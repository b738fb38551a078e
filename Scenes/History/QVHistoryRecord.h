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
// Every (video id, album id) an identity can stand for, the split at the first "_" first. Ids may hold "_"
// themselves, so a caller keeps the candidate whose record gives back the same identity.
std::vector<std::pair<std::string, std::string>> historyItemIdCandidates(const std::string& itemId);
// The title shown in the list.
std::string historyDisplayTitle(const QVHistoryItem& item);
// How far the user watched, as the list's left caption.
std::string historyProgressCaption(const QVHistoryItem& item);
