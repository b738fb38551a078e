// Describing a plain media file from its reply headers and its checksum XML document: the piece and
// segment layout built from a remote Content-Length and the document's chunk size and checksums.
// Input: the Content-Length as an 8-byte big-endian signed number, then the checksum document.

#include <cstdint>
#include <map>
#include <string>

#include "engine/transport/playlist/MetaData.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(file_meta) {
    fuzz::FuzzInput input(data, size);
    auto contentLength = static_cast<int64_t>(input.bigEndian(8));
    std::string document = input.restText();

    core::tarnel::MetaData meta;
    meta.channelName = "fuzz";
    meta.metaUrl = "http://h.test/video/a.mp4.xml";
    std::map<std::string, std::string> headers{{"content-length", std::to_string(contentLength)}};
    meta.loadFileMeta("http://h.test/video/a.mp4", headers, document);

    int64_t pieceSize = 0;
    std::map<int32_t, int32_t> checksums;
    meta.loadXmlMeta(pieceSize, checksums, document);
    return 0;
}
