#pragma once
// Where each reply type of the typed request is asked for: the path on the configuration's `user` host
// whose reply maps into that type. The favourites and the play history use the six forms below (adding,
// synchronising and listing each); a new reply type names its path by specialising QVResponseEndpoint.

struct QVFavoriteAddResponse;
struct QVFavoriteSyncResponse;
struct QVFavoriteListResponse;
struct QVHistoryAddResponse;
struct QVHistorySyncResponse;
struct QVHistoryListResponse;

template <class T>
struct QVResponseEndpoint;

// Sent with GET by the favourites.
template <>
struct QVResponseEndpoint<QVFavoriteAddResponse> {
    static constexpr const char* path = "/tovik/addcollection";
};
// Sent with POST (the batch upload) by the favourites.
template <>
struct QVResponseEndpoint<QVFavoriteSyncResponse> {
    static constexpr const char* path = "/tovik/batchcollection";
};
// Sent with GET by the favourites.
template <>
struct QVResponseEndpoint<QVFavoriteListResponse> {
    static constexpr const char* path = "/tovik/collectionlist";
};
// Sent with GET by the play history.
template <>
struct QVResponseEndpoint<QVHistoryAddResponse> {
    static constexpr const char* path = "/tovik/syncplayrecord";
};
// Sent with POST (the batch upload) by the play history.
template <>
struct QVResponseEndpoint<QVHistorySyncResponse> {
    static constexpr const char* path = "/tovik/batchplayrecord";
};
// Sent with GET by the play history.
template <>
struct QVResponseEndpoint<QVHistoryListResponse> {
    static constexpr const char* path = "/tovik/playlist";
};
