/*
 * Ties each enumerator to the raw value it is carried by. A raw-valued enumeration is followed by
 * its QVEnumTraits specialization, where Raw is the type of the raw value and cases is a constexpr
 * table of enumerator and raw value. Enum and table are written out separately, so adding or
 * renumbering a case means changing the enum, the table and the array length together. Most raw
 * values are std::int64_t; StatNotiName and LogType use text, and the last three enumerations have
 * no table.
 */
#pragma once
// The enumerations that replies, statistics, user defaults and the store carry by raw value, with their
// cases in declaration order. Nested enumerations of other classes are spelled Class_Enum here; the class
// that owns one refers to it by an alias.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "App/API/QVRawEnum.h"

// Numbering starts at 1, so a value-initialized variable holds 0, which is none of the cases.
enum class QVFeedItemContentType : std::int64_t {
    Album = 1,
    Video = 2,
    Star = 3,
    Subject = 4,
    Rank = 5,
    Live = 6
};
template <>
struct QVEnumTraits<QVFeedItemContentType> {
    using Raw = std::int64_t;
    // The length is part of the type and has to match the entries. One entry too many does not
    // compile, but one too few does: the missing pair is filled with zeros, here a 0 that names no
    // case.
    static constexpr std::array<std::pair<QVFeedItemContentType, Raw>, 6> cases{
        {{QVFeedItemContentType::Album, 1},
         {QVFeedItemContentType::Video, 2},
         {QVFeedItemContentType::Star, 3},
         {QVFeedItemContentType::Subject, 4},
         {QVFeedItemContentType::Rank, 5},
         {QVFeedItemContentType::Live, 6}}};
};

// Both raw values are non-zero, so 0 is not a size here.
enum class QVFeedItemImageType : std::int64_t { Big = 1, Small = 2 };
template <>
struct QVEnumTraits<QVFeedItemImageType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVFeedItemImageType, Raw>, 2> cases{
        {{QVFeedItemImageType::Big, 1}, {QVFeedItemImageType::Small, 2}}};
};

// Agrees with the first two cases of QVFeedItemContentType but is a separate type with no implicit
// conversion. Raw 3 is Star there and no case here.
enum class QVFeedItemRecType : std::int64_t { Album = 1, Video = 2 };
template <>
struct QVEnumTraits<QVFeedItemRecType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVFeedItemRecType, Raw>, 2> cases{
        {{QVFeedItemRecType::Album, 1}, {QVFeedItemRecType::Video, 2}}};
};

// Starts at 6 and shares only some numbers with QVFeedItemContentType: Live is 6 in both, but
// Subject is 8 here and 4 there, and Rank is 9 here and 5 there. A raw value therefore has to be
// read with the enumeration it was written from.
enum class QVRootMenuItemContentType : std::int64_t {
    Live = 6,
    Suggest = 7,
    Subject = 8,
    Rank = 9,
    Line = 10,
    Download = 11,
    Favor = 12,
    Message = 13,
    History = 14,
    Order = 15,
    Subscrib = 16
};
template <>
struct QVEnumTraits<QVRootMenuItemContentType> {
    using Raw = std::int64_t;
    // Raw values 6 to 16 without a gap make 16 - 6 + 1 = 11 entries; entry 0 holds raw value 6, so
    // a position in the table is not a raw value.
    static constexpr std::array<std::pair<QVRootMenuItemContentType, Raw>, 11> cases{
        {{QVRootMenuItemContentType::Live, 6},
         {QVRootMenuItemContentType::Suggest, 7},
         {QVRootMenuItemContentType::Subject, 8},
         {QVRootMenuItemContentType::Rank, 9},
         {QVRootMenuItemContentType::Line, 10},
         {QVRootMenuItemContentType::Download, 11},
         {QVRootMenuItemContentType::Favor, 12},
         {QVRootMenuItemContentType::Message, 13},
         {QVRootMenuItemContentType::History, 14},
         {QVRootMenuItemContentType::Order, 15},
         {QVRootMenuItemContentType::Subscrib, 16}}};
};

// Counts from 1, unlike StreamDefinition, which shares four of the case names under other numbers.
enum class QVResolution : std::int64_t { Low = 1, Normal = 2, High = 3, Super = 4, Real = 5 };
template <>
struct QVEnumTraits<QVResolution> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVResolution, Raw>, 5> cases{{{QVResolution::Low, 1},
                                                                        {QVResolution::Normal, 2},
                                                                        {QVResolution::High, 3},
                                                                        {QVResolution::Super, 4},
                                                                        {QVResolution::Real, 5}}};
};

// Not convertible to QVResolution through the raw value. Normal, High and Super are 0, 1 and 2
// here but 2, 3 and 4 there, a shift of two, while Real is 4 here and 5 there, a shift of one. Low
// exists only there and Super2 only here, so a conversion has to go case by case.
enum class StreamDefinition : std::int64_t { Normal = 0, High = 1, Super = 2, Super2 = 3, Real = 4 };
template <>
struct QVEnumTraits<StreamDefinition> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<StreamDefinition, Raw>, 5> cases{{{StreamDefinition::Normal, 0},
                                                                            {StreamDefinition::High, 1},
                                                                            {StreamDefinition::Super, 2},
                                                                            {StreamDefinition::Super2, 3},
                                                                            {StreamDefinition::Real, 4}}};
};

// The numbers differ from QVDownloadItemType, which also names these two formats: m3u8 is 0 here
// and 2 there, while mp4 is 1 in both. Casting a raw 0 across would turn m3u8 into Unknown.
enum class StreamType : std::int64_t { m3u8 = 0, mp4 = 1 };
template <>
struct QVEnumTraits<StreamType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<StreamType, Raw>, 2> cases{
        {{StreamType::m3u8, 0}, {StreamType::mp4, 1}}};
};

// Raw 0 is a real case, so a value-initialized status reads as Unstart. QVLiveItemState has cases
// of the same name with other numbers: Finished is 4 here and 3 there.
enum class QVDownloadItemStatus : std::int64_t {
    Unstart = 0,
    Prepare = 1,
    Downloading = 2,
    Paused = 3,
    Finished = 4,
    Failured = 5
};
template <>
struct QVEnumTraits<QVDownloadItemStatus> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVDownloadItemStatus, Raw>, 6> cases{
        {{QVDownloadItemStatus::Unstart, 0},
         {QVDownloadItemStatus::Prepare, 1},
         {QVDownloadItemStatus::Downloading, 2},
         {QVDownloadItemStatus::Paused, 3},
         {QVDownloadItemStatus::Finished, 4},
         {QVDownloadItemStatus::Failured, 5}}};
};

// Unknown takes 0, so a value-initialized type names neither format.
enum class QVDownloadItemType : std::int64_t { Unknown = 0, MP4 = 1, M3U8 = 2 };
template <>
struct QVEnumTraits<QVDownloadItemType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVDownloadItemType, Raw>, 3> cases{
        {{QVDownloadItemType::Unknown, 0}, {QVDownloadItemType::MP4, 1}, {QVDownloadItemType::M3U8, 2}}};
};

// The numbers are not contiguous: after VARIETY = 4 comes Record = 16, and 5 to 15 name no case. A
// check that a number lies between 0 and 16 does not prove that it is a channel; 7 passes it and
// matches nothing.
enum class ChannelID : std::int64_t {
    Recommend = 0,
    TVPLAY = 1,
    Movie = 2,
    Cartoon = 3,
    VARIETY = 4,
    Record = 16
};
template <>
struct QVEnumTraits<ChannelID> {
    using Raw = std::int64_t;
    // The length counts entries, not the highest raw value: six cases, although the last one is
    // 16, which sits at index 5.
    static constexpr std::array<std::pair<ChannelID, Raw>, 6> cases{{{ChannelID::Recommend, 0},
                                                                     {ChannelID::TVPLAY, 1},
                                                                     {ChannelID::Movie, 2},
                                                                     {ChannelID::Cartoon, 3},
                                                                     {ChannelID::VARIETY, 4},
                                                                     {ChannelID::Record, 16}}};
};

// Starts at 1, so 0 is no state, whereas raw 0 in QVDownloadItemStatus is Unstart.
enum class QVLiveItemState : std::int64_t {
    Unstart = 1,
    Playing = 2,
    Finished = 3,
    Delay = 4,
    Cancel = 5,
    Reservation = 6
};
template <>
struct QVEnumTraits<QVLiveItemState> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVLiveItemState, Raw>, 6> cases{
        {{QVLiveItemState::Unstart, 1},
         {QVLiveItemState::Playing, 2},
         {QVLiveItemState::Finished, 3},
         {QVLiveItemState::Delay, 4},
         {QVLiveItemState::Cancel, 5},
         {QVLiveItemState::Reservation, 6}}};
};

// Close to the numbering of ThirdPlatformTag but not the same: 2 is QQ and 3 is Sina here, while
// there 2 is WeiBo and 3 is QQ. Passing a raw value from one to the other would swap those two
// targets.
enum class QVAuthorizeCoordinator_AuthorizeType : std::int64_t {
    authorizeTypeWeChat = 1,
    authorizeTypeQQ = 2,
    authorizeTypeSina = 3,
    authorizeTypeQQZone = 4,
    authorizeTypeWeChatFriend = 5,
    authorizeTypeSms = 6,
    authorizeTypeCopy = 7
};
template <>
struct QVEnumTraits<QVAuthorizeCoordinator_AuthorizeType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVAuthorizeCoordinator_AuthorizeType, Raw>, 7> cases{
        {{QVAuthorizeCoordinator_AuthorizeType::authorizeTypeWeChat, 1},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeQQ, 2},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeSina, 3},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeQQZone, 4},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeWeChatFriend, 5},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeSms, 6},
         {QVAuthorizeCoordinator_AuthorizeType::authorizeTypeCopy, 7}}};
};

// Has the names and numbers of QVFeedItemRecType, yet the compiler keeps the two apart; an
// explicit cast is needed to go between them.
enum class QVHistoryItemContentType : std::int64_t { Album = 1, Video = 2 };
template <>
struct QVEnumTraits<QVHistoryItemContentType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<QVHistoryItemContentType, Raw>, 2> cases{
        {{QVHistoryItemContentType::Album, 1}, {QVHistoryItemContentType::Video, 2}}};
};

// Text is raw 0, so a value-initialized item type reads as Text.
enum class FeedbackDetailItemType : std::int64_t { Text = 0, Audio = 1, Image = 2 };
template <>
struct QVEnumTraits<FeedbackDetailItemType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<FeedbackDetailItemType, Raw>, 3> cases{
        {{FeedbackDetailItemType::Text, 0},
         {FeedbackDetailItemType::Audio, 1},
         {FeedbackDetailItemType::Image, 2}}};
};

// One unbroken run from 1 to 14. The BD_ cases carry on from 8 rather than starting a range of
// their own, so a case inserted in the middle with renumbering would change the meaning of numbers
// already sent or stored.
enum class QVStatLogType : std::int64_t {
    PAGE_CLICK = 1,
    PAGE_EXPOSURE = 2,
    RECOMMEND = 3,
    PLAY = 4,
    QUERY = 5,
    ENVIR = 6,
    ERROR = 7,
    BD_APP_START = 8,
    BD_VIDEO_INIT = 9,
    BD_VIDEO_PLAY = 10,
    BD_VIDEO_BUFFER = 11,
    BD_VIDEO_END_BUFFER = 12,
    BD_VIDEO_FINISH = 13,
    BD_VIDEO_HEARTBEAT = 14
};
template <>
struct QVEnumTraits<QVStatLogType> {
    using Raw = std::int64_t;
    // Fourteen entries, with raw value n at index n - 1; PLAY, raw 4, is at index 3.
    static constexpr std::array<std::pair<QVStatLogType, Raw>, 14> cases{
        {{QVStatLogType::PAGE_CLICK, 1},
         {QVStatLogType::PAGE_EXPOSURE, 2},
         {QVStatLogType::RECOMMEND, 3},
         {QVStatLogType::PLAY, 4},
         {QVStatLogType::QUERY, 5},
         {QVStatLogType::ENVIR, 6},
         {QVStatLogType::ERROR, 7},
         {QVStatLogType::BD_APP_START, 8},
         {QVStatLogType::BD_VIDEO_INIT, 9},
         {QVStatLogType::BD_VIDEO_PLAY, 10},
         {QVStatLogType::BD_VIDEO_BUFFER, 11},
         {QVStatLogType::BD_VIDEO_END_BUFFER, 12},
         {QVStatLogType::BD_VIDEO_FINISH, 13},
         {QVStatLogType::BD_VIDEO_HEARTBEAT, 14}}};
};

// Counts from 0, so WECHAT, WEIBO and QQ are each one less than their counterparts in
// ThirdPlatformType. Raw 3 is TOFRIENDS here and PlatformTypeQQ there.
enum class SharedTypes : std::int64_t { WECHAT = 0, WEIBO = 1, QQ = 2, TOFRIENDS = 3 };
template <>
struct QVEnumTraits<SharedTypes> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<SharedTypes, Raw>, 4> cases{{{SharedTypes::WECHAT, 0},
                                                                       {SharedTypes::WEIBO, 1},
                                                                       {SharedTypes::QQ, 2},
                                                                       {SharedTypes::TOFRIENDS, 3}}};
};

// Numbers the three platforms from 1; ThirdPlatformTag uses the same 1, 2 and 3 for WeChat
// friends, WeiBo and QQ, and goes on to further targets.
enum class ThirdPlatformType : std::int64_t {
    PlatformTypeWeChat = 1,
    PlatformTypeWeiBo = 2,
    PlatformTypeQQ = 3
};
template <>
struct QVEnumTraits<ThirdPlatformType> {
    using Raw = std::int64_t;
    static constexpr std::array<std::pair<ThirdPlatformType, Raw>, 3> cases{
        {{ThirdPlatformType::PlatformTypeWeChat, 1},
         {ThirdPlatformType::PlatformTypeWeiBo, 2},
         {ThirdPlatformType::PlatformTypeQQ, 3}}};
};

// Declaration order is not numeric order: ThirdPlatformTagWeChatCircle stands second but has raw
// value 5. Sorting the lines without their explicit numbers would renumber the cases.
enum class ThirdPlatformTag : std::int64_t {
    // The one negative raw value among these enumerations; it needs a signed raw type and keeps
    // the default apart from 0, which is no case.
    ThirdPlatformTagDefault = -1,
    ThirdPlatformTagWeChatCircle = 5,
    ThirdPlatformTagWeChatFriends = 1,
    ThirdPlatformTagWeiBo = 2,
    ThirdPlatformTagQQ = 3,
    ThirdPlatformTagQQZone = 4,
    ThirdPlatformTagMessage = 6,
    ThirdPlatformTagLink = 7
};
template <>
struct QVEnumTraits<ThirdPlatformTag> {
    using Raw = std::int64_t;
    // Follows the declaration, so indexes and raw values do not line up: index 1 holds 5 and index
    // 2 holds 1. Look a tag up by comparing the pairs, not by indexing.
    static constexpr std::array<std::pair<ThirdPlatformTag, Raw>, 8> cases{
        {{ThirdPlatformTag::ThirdPlatformTagDefault, -1},
         {ThirdPlatformTag::ThirdPlatformTagWeChatCircle, 5},
         {ThirdPlatformTag::ThirdPlatformTagWeChatFriends, 1},
         {ThirdPlatformTag::ThirdPlatformTagWeiBo, 2},
         {ThirdPlatformTag::ThirdPlatformTagQQ, 3},
         {ThirdPlatformTag::ThirdPlatformTagQQZone, 4},
         {ThirdPlatformTag::ThirdPlatformTagMessage, 6},
         {ThirdPlatformTag::ThirdPlatformTagLink, 7}}};
};

// The enumerators have no numbers of their own; the value to carry is the text in the table, not
// the underlying 0 or 1.
enum class StatNotiName { HAS_RESULT, NO_RESULT };
template <>
struct QVEnumTraits<StatNotiName> {
    using Raw = std::string_view;
    // The views point at string literals, which live as long as the program, so copies of them can
    // be kept without owning the text.
    static constexpr std::array<std::pair<StatNotiName, Raw>, 2> cases{
        {{StatNotiName::HAS_RESULT, "has_result"}, {StatNotiName::NO_RESULT, "no_result"}}};
};

// A separate set from QVStatLogType, even where names meet: PLAY is the text "play" here and the
// number 4 there.
enum class LogType { ACTION, PLAY, SEARCH, ENV };
template <>
struct QVEnumTraits<LogType> {
    using Raw = std::string_view;
    // The raw texts are lower case while the enumerators are upper case, so an exact comparison
    // with "PLAY" finds no entry.
    static constexpr std::array<std::pair<LogType, Raw>, 4> cases{{{LogType::ACTION, "action"},
                                                                   {LogType::PLAY, "play"},
                                                                   {LogType::SEARCH, "search"},
                                                                   {LogType::ENV, "env"}}};
};

// Enumerations without raw values: equality, and the declaration position as hash.
enum class QVFetchStreamSource { Orvu, Nets, Other };
// With no explicit numbers, the values 0 to 4 come from the order alone; a case inserted before
// Logout moves Logout from 4 to 5.
enum class QVUserinfoCell_CellState { Normal, UserHeader, PhoneNumber, EditAge, Logout };
// Half is 0, so it is also the state of a value-initialized variable.
enum class ShareState { Half, Full };
