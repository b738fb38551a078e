// The engine's JSON reader on any text, with and without comments, and its two writers on what it read:
// whatever the reader accepts, both writers must turn into text the reader accepts again, and the same
// text behind a comment must read into the same tree.

#include <cstdint>
#include <string>

#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/StyledWriter.h"
#include "engine/front/json/Value.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(engine_json) {
    fuzz::FuzzInput input(data, size);
    bool collectComments = (input.byte() & 1) != 0;
    std::string document = input.restText();

    json::Reader reader;
    json::Value root;
    if (!reader.parse(document, root, collectComments)) {
        reader.getFormattedErrorMessages();
        return 0;
    }
    std::string compact = json::FastWriter().write(root);
    std::string styled = json::StyledWriter().write(root);

    json::Value again;
    fuzz::require(json::Reader().parse(compact, again, false), "compact output reads back");
    fuzz::require(json::Reader().parse(styled, again, true), "styled output reads back");

    // A leading comment sends the document through the reader that places comments rather than the
    // one-pass reading a plain document gets: the tree must be the same.
    json::Value placed;
    fuzz::require(json::Reader().parse("/**/ " + document, placed, true), "a commented copy reads");
    fuzz::require(json::FastWriter().write(placed) == compact, "both readings give the same tree");
    return 0;
}
