// The engine's JSON reader on any text, with and without comments, and its two writers on what it read:
// whatever the reader accepts, both writers must turn into text the reader accepts again.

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
    return 0;
}
