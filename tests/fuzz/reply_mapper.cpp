// The reply mapper on any JSON text a server may send, for every reply model the application reads: a
// reply read into a model and written again must read back to an equal model. A reply may come compressed:
// it is unpacked as the transport unpacks it, up to the request frame's reply bound, past which the
// transport ends the reply as too long and nothing is mapped.
// Input: one byte whose low 7 bits choose the model and whose high bit says the reply came compressed
// (gzip or zlib deflate), then the reply body.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/API/Models/FliterListResponse.h"
#include "App/API/Models/JSParseStreamRequest.h"
#include "App/API/Models/JSParseStreamResponse.h"
#include "App/API/Models/MsgListResponse.h"
#include "App/API/Models/QVAddCommentRequest_Item.h"
#include "App/API/Models/QVAddFavorRequest_Item.h"
#include "App/API/Models/QVAlbumsVideoRequest_Item.h"
#include "App/API/Models/QVBatchDeleteFavorRequest_Item.h"
#include "App/API/Models/QVCollectionIDResponse.h"
#include "App/API/Models/QVCollectionlistRequest_Item.h"
#include "App/API/Models/QVCommentContentRequest_Item.h"
#include "App/API/Models/QVCommentLikeRequest_Item.h"
#include "App/API/Models/QVCommitHistoryResponse.h"
#include "App/API/Models/QVDeleteFavorRequest_Item.h"
#include "App/API/Models/QVDetailsRequest_Item.h"
#include "App/API/Models/QVFavoriteAddResponse.h"
#include "App/API/Models/QVFavoriteListResponse.h"
#include "App/API/Models/QVFavoriteSyncResponse.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/Models/QVFeedbackConfigResponse.h"
#include "App/API/Models/QVFeedbackResponse.h"
#include "App/API/Models/QVFeedbackSendResponse.h"
#include "App/API/Models/QVFetchStreamExternalResponse.h"
#include "App/API/Models/QVFetchStreamNetsResponse.h"
#include "App/API/Models/QVFetchStreamOrvuResponse.h"
#include "App/API/Models/QVGetIndexRequest_Item.h"
#include "App/API/Models/QVHistoryAddResponse.h"
#include "App/API/Models/QVHistoryListResponse.h"
#include "App/API/Models/QVHistorySyncResponse.h"
#include "App/API/Models/QVInterestsurveyRequest_Item.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/API/Models/QVJSParseRuleResponse.h"
#include "App/API/Models/QVLiveFeedResponse.h"
#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVLiveListResponse.h"
#include "App/API/Models/QVLiveStreamResponse.h"
#include "App/API/Models/QVRankDetailsRequest_Item.h"
#include "App/API/Models/QVRankRequest_Item.h"
#include "App/API/Models/QVRootMenuResponse.h"
#include "App/API/Models/QVSearchHotRequest.h"
#include "App/API/Models/QVSearchHotRequest_Item.h"
#include "App/API/Models/QVSearchRecommendRequest.h"
#include "App/API/Models/QVSearchRecommendRequest_Item.h"
#include "App/API/Models/QVSearchResultRequest_Item.h"
#include "App/API/Models/QVSearchSuggestResponse.h"
#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVSingleHistoryResponse.h"
#include "App/API/Models/QVSmsCodeRequest_Item.h"
#include "App/API/Models/QVStatEnvirResponse.h"
#include "App/API/Models/QVStatErrorResponse.h"
#include "App/API/Models/QVStatPageClickResponse.h"
#include "App/API/Models/QVSubjectDetailsRequest_Item.h"
#include "App/API/Models/QVSubjectRequest_Item.h"
#include "App/API/Models/QVSyncHistoryResponse.h"
#include "App/API/Models/QVUpdataUserinfoRequest_Item.h"
#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/Models/QVUploadFileRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/Models/QVWeChatTokenRequest_Item.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// The body unpacked; none when it is no compressed stream or unpacks past the reply bound.
std::optional<std::string> unpacked(std::string_view body) {
    // Zeroed fields matter here: null zalloc, zfree and opaque make zlib use its own allocator,
    // and inflateInit2 looks at next_in, which has to be set by then, if only to null.
    z_stream stream{};
    // 15 window bits plus 32: a gzip or a zlib header, told apart by its first bytes.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        // Nothing was set up when the init fails, so this is the one exit that does not go through
        // inflateEnd.
        return std::nullopt;
    }
    // zlib declares next_in without const, though inflate only reads through it, so the cast does
    // not let the caller's bytes change. The body must outlive the loop, since the stream keeps
    // pointing into it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char buffer[16384];
    int result = Z_OK;
    // One round fills the buffer at most once. The loop goes on only while inflate reports Z_OK;
    // the end of the stream, an error or one of the breaks below stops it, and result then tells
    // which it was.
    while (result == Z_OK) {
        // Both output fields are set again in each round, because inflate moves next_out on and
        // counts avail_out down.
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Corrupt data, a zlib stream that wants a preset dictionary and a call that can make no
        // progress (Z_BUF_ERROR, as for a body cut short) all leave here. Z_STREAM_END has to
        // pass, since the same call may have delivered the last bytes.
        if (result != Z_OK && result != Z_STREAM_END) {
            break;
        }
        // What inflate left free tells how much it wrote: with 16000 of the 16384 bytes still
        // free, 384 were produced.
        std::size_t produced = sizeof buffer - stream.avail_out;
        // Tested before the append, so out never grows past the bound and a small body that
        // unpacks to a huge one costs at most one extra buffer. A reply of exactly the bound is
        // still accepted; one byte more is refused.
        if (out.size() + produced > QVHTTPClient::kListReplyBytes) {
            // The piece that crosses the bound may also be the last one, with result at
            // Z_STREAM_END. Without this overwrite, the check after the loop would return the text
            // without its final piece.
            result = Z_BUF_ERROR;
            break;
        }
        out.append(buffer, produced);
        // The input is used up and gave nothing, as when the body stops inside its header. Result
        // is still Z_OK at this point, which the check after the loop counts as a failure.
        if (produced == 0 && stream.avail_in == 0) {
            break;
        }
    }
    // Frees the inflate state for each way out of the loop, which is why the loop breaks instead
    // of returning.
    inflateEnd(&stream);
    // Only a stream that reached its own end counts, so the part unpacked from a truncated body is
    // dropped. Bytes behind the end of the stream are not looked at.
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

// Each instantiation has the same signature whatever its model, which lets one table of plain
// function pointers hold them all.
template <QVMappable M>
void exercise(std::string_view text) {
    auto model = QVMapper<M>::fromJSONString(text);
    // Text that does not map to the model is an ordinary outcome for arbitrary input, so it ends
    // the run without a failure.
    if (!model)
        return;
    auto written = QVMapper<M>::toJSONString(*model);
    // The result is dropped: this call only runs the writer with its second argument set, on the
    // same model.
    QVMapper<M>::toJSONString(*model, true);
    auto again = QVMapper<M>::fromJSONString(written);
    // Has to come before the comparison, which dereferences again.
    fuzz::require(again != nullptr, "a written model reads back");
    // Models are compared, not texts, so the written JSON may differ from the received one as long
    // as both read to equal values.
    fuzz::require(*again == *model, "a model written and read back is unchanged");
}

using Exercise = void (*)(std::string_view);

// The position in this table is what the input's first byte selects. Inserting, removing or
// reordering entries, and even appending one, since the length is the divisor below, makes saved
// inputs exercise other models. Seven bits reach at most 128 entries.
constexpr Exercise kModels[] = {&exercise<FliterListResponse>,
                                &exercise<JSParseStreamRequest>,
                                &exercise<JSParseStreamResponse>,
                                &exercise<MsgListResponse>,
                                &exercise<QVAddCommentRequest_Item>,
                                &exercise<QVAddFavorRequest_Item>,
                                &exercise<QVAlbumsVideoRequest_Item>,
                                &exercise<QVBatchDeleteFavorRequest_Item>,
                                &exercise<QVCollectionIDResponse>,
                                &exercise<QVCollectionlistRequest_Item>,
                                &exercise<QVCommentContentRequest_Item>,
                                &exercise<QVCommentLikeRequest_Item>,
                                &exercise<QVCommitHistoryResponse>,
                                &exercise<QVDeleteFavorRequest_Item>,
                                &exercise<QVDetailsRequest_Item>,
                                &exercise<QVFavoriteAddResponse>,
                                &exercise<QVFavoriteListResponse>,
                                &exercise<QVFavoriteSyncResponse>,
                                &exercise<QVFeedResponse>,
                                &exercise<QVFeedbackConfigResponse>,
                                &exercise<QVFeedbackResponse>,
                                &exercise<QVFeedbackSendResponse>,
                                &exercise<QVFetchStreamExternalResponse>,
                                &exercise<QVFetchStreamNetsResponse>,
                                &exercise<QVFetchStreamOrvuResponse>,
                                &exercise<QVGetIndexRequest_Item>,
                                &exercise<QVHistoryAddResponse>,
                                &exercise<QVHistoryListResponse>,
                                &exercise<QVHistorySyncResponse>,
                                &exercise<QVInterestsurveyRequest_Item>,
                                &exercise<QVIsFavorRequest_Item>,
                                &exercise<QVJSParseRuleResponse>,
                                &exercise<QVLiveFeedResponse>,
                                &exercise<QVLiveListChannelResponse>,
                                &exercise<QVLiveListResponse>,
                                &exercise<QVLiveStreamResponse>,
                                &exercise<QVRankDetailsRequest_Item>,
                                &exercise<QVRankRequest_Item>,
                                &exercise<QVRootMenuResponse>,
                                &exercise<QVSearchHotRequest>,
                                &exercise<QVSearchHotRequest_Item>,
                                &exercise<QVSearchRecommendRequest>,
                                &exercise<QVSearchRecommendRequest_Item>,
                                &exercise<QVSearchResultRequest_Item>,
                                &exercise<QVSearchSuggestResponse>,
                                &exercise<QVServerTokenRequest_Item>,
                                &exercise<QVSingleHistoryResponse>,
                                &exercise<QVSmsCodeRequest_Item>,
                                &exercise<QVStatEnvirResponse>,
                                &exercise<QVStatErrorResponse>,
                                &exercise<QVStatPageClickResponse>,
                                &exercise<QVSubjectDetailsRequest_Item>,
                                &exercise<QVSubjectRequest_Item>,
                                &exercise<QVSyncHistoryResponse>,
                                &exercise<QVUpdataUserinfoRequest_Item>,
                                &exercise<QVUpgradeRequest_Item>,
                                &exercise<QVUploadFileRequest_Item>,
                                &exercise<QVUserinfoModel>,
                                &exercise<QVWeChatTokenRequest_Item>};

}  // namespace

PALVUE_FUZZ_TARGET(reply_mapper) {
    fuzz::FuzzInput input(data, size);
    uint8_t choice = input.byte();
    // The remainder keeps the index inside the table. With 59 entries, a first byte of 0xBD gives
    // 0x3D, or 61, and 61 % 59 = 2, the third model; its high bit is set, so the body is unpacked
    // first.
    Exercise model = kModels[(choice & 0x7f) % (sizeof(kModels) / sizeof(kModels[0]))];
    if ((choice & 0x80) == 0) {
        model(input.rest());
        return 0;
    }
    // Tests whether unpacking succeeded, not whether there is text: a valid stream of zero bytes
    // still hands an empty text to the model. The view passed on points into text, which lives
    // until the end of this block.
    if (auto text = unpacked(input.rest())) {
        model(*text);
    }
    return 0;
}
