#include <gtest/gtest.h>

#include <string>

#include "engine/download/IndexDocument.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/transport/playlist/MetaData.h"

namespace {

using logic::download::IndexDocument;

// Segments 7, 8 and 9: a complete one with a TN and a PN piece, one half received, one not begun.
core::tarnel::MetaData progressOfThree() {
    core::tarnel::MetaData meta;
    meta.dataSize = 123456789;
    meta.p2pGroupId = "group-1";
    for (int64_t id = 7; id < 10; ++id) {
        core::tarnel::MetaSegment segment;
        segment.id = id;
        for (int32_t type = 0; type < 2; ++type) {
            core::tarnel::MetaPiece piece;
            piece.type = type;
            piece.id = id * 10 + type;
            segment.pieces.push_back(piece);
        }
        meta.segments.push_back(segment);
    }
    auto& whole = meta.segments[0];
    whole.completedPieceCount = 2;
    whole.completedTime = 5000;
    whole.completedSize = 2048;
    whole.pieces[0].completedTime = 4000;
    whole.pieces[0].receiveProtocol = 3;
    whole.pieces[0].transferDepth = 2;
    whole.pieces[1].completedTime = 5000;
    whole.pieces[1].receiveProtocol = 1;
    auto& half = meta.segments[1];
    half.completedPieceCount = 1;
    half.completedSize = 1024;
    half.pieces[1].completedTime = 6000;
    half.pieces[1].receiveProtocol = 2;
    return meta;
}

json::Value rest() {
    json::Value root(json::objectValue);
    root["version"] = json::Value("0.1");
    root["taskId"] = json::Value("t1");
    return root;
}

// The writer's text is the one the whole tree made on the loop gave, and it reads back into the same
// progress: a task resumes from it as from any index before.
TEST(IndexDocument, WritesWhatTheProgressTreeWrites) {
    const auto meta = progressOfThree();
    IndexDocument document(rest(), meta);
    json::Value tree = rest();
    meta.saveStates(tree["meta"]);
    const std::string text = document.toFastString();
    EXPECT_EQ(text, tree.toFastString());

    json::Value read;
    ASSERT_TRUE(json::Reader().parse(text, read, false));
    EXPECT_EQ(read["taskId"].asString(), "t1");
    EXPECT_EQ(read["meta"]["dataSize"].asInt64(), 123456789);
    EXPECT_EQ(read["meta"]["segments"]["7"]["pieces"]["type_0_id_70"]["receiveProtocol"].asInt(), 3);
    auto resumed = progressOfThree();
    for (auto& segment : resumed.segments)
        segment.resetReceiveState();
    resumed.loadStates(read["meta"]);
    for (size_t i = 0; i < meta.segments.size(); ++i) {
        const auto& before = meta.segments[i];
        const auto& after = resumed.segments[i];
        EXPECT_EQ(after.completedPieceCount, before.completedPieceCount) << "segment " << before.id;
        EXPECT_EQ(after.completedTime, before.completedTime) << "segment " << before.id;
        EXPECT_EQ(after.completedSize, before.completedSize) << "segment " << before.id;
        for (size_t k = 0; k < before.pieces.size(); ++k) {
            EXPECT_EQ(after.pieces[k].completedTime, before.pieces[k].completedTime) << before.id << "/" << k;
            EXPECT_EQ(after.pieces[k].receiveProtocol, before.pieces[k].receiveProtocol)
                << before.id << "/" << k;
            EXPECT_EQ(after.pieces[k].transferDepth, before.pieces[k].transferDepth) << before.id << "/" << k;
        }
    }
}

// What the loop changes after handing the document over is not in it: the writer makes the text of
// the progress at the save.
TEST(IndexDocument, HoldsTheProgressAtTheSave) {
    auto meta = progressOfThree();
    json::Value tree = rest();
    meta.saveStates(tree["meta"]);
    IndexDocument document(rest(), meta);
    meta.segments[2].pieces[0].completedTime = 9000;
    meta.segments[2].completedPieceCount = 1;
    EXPECT_EQ(document.toFastString(), tree.toFastString());
}

}  // namespace
