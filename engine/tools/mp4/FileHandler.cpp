/*
 * Scans a segment for the sync byte 0x47 and treats the 187 bytes after it as one packet, passed
 * on as a window inside the same buffer rather than as a copy. Control runs from `process` through
 * `parsePacket` to `dispatch`, which picks a table parser or an elementary stream parser by PID.
 * The PAT yields the PMT's PID and the PMT yields the audio and video PIDs, so stream packets that
 * arrive before those tables are logged and dropped. The PIDs are members that `process` does not
 * reset.
 */
#include "engine/tools/mp4/FileHandler.h"

#include "engine/front/common/Log.h"
#include "engine/tools/mp4/ListHandler.h"

namespace tools::mp4tool {

using core::common::Log;

FileHandler::FileHandler(ListHandler* owner) : owner(owner) {}

bool FileHandler::stopRequested() const {
    return owner != nullptr && owner->isStopped();
}

bool FileHandler::process(ByteArray& data) {
    audio.reset();
    video.reset();
    uint64_t i = 0;
    const uint64_t size = data.size;
    while (i < size) {
        if (stopRequested()) {
            break;
        }
        if (synced) {
            if (i + 187 > size) {
                break;
            }
            // Cleared for each packet, so the byte after it must be 0x47 again; if it is not, the
            // scan moves on byte by byte until it finds one. A sync byte at 0 gives the window 1
            // to 188, and the scan resumes at 188.
            synced = false;
            data.mark = data.position = i;
            data.limit = i + 187;
            i += 187;
            if (!parsePacket(data)) {
                return false;
            }
        } else {
            if (i + 1 > size) {
                break;
            }
            // `data.size` may exceed the bytes actually stored, hence the second bound.
            if (i < data.buffer.size() && static_cast<uint8_t>(data.buffer[i]) == 0x47) {
                synced = true;
            }
            i += 1;
        }
    }
    flush();
    return true;
}

// Gives both parsers a last call with `final` set and no payload. It also runs after a stop
// request, but not after a rejected PES header.
void FileHandler::flush() {
    ByteArray empty;
    video.parse(empty, false, true);
    audio.parse(empty, false, true);
}

bool FileHandler::parsePacket(ByteArray& packet) {
    const uint8_t b0 = packet.readU8();
    const uint8_t b1 = packet.readU8();
    const uint8_t b2 = packet.readU8();
    if (b2 & 0x20) {
        // The right side is evaluated first, so the cursor passes the length byte before the
        // length is added: a length of 7 skips 8 bytes in all.
        packet.position += packet.readU8();
    }
    if ((b2 & 0x10) == 0) {
        return true;
    }
    // The PID is 13 bits, five from the first byte and eight from the second: 0x41 0x00 gives PID
    // 0x100 with the unit start flag set.
    return dispatch(packet, ((b0 & 0x1F) << 8) | b1, (b0 & 0x40) != 0);
}

bool FileHandler::dispatch(ByteArray& packet, int32_t pid, bool unitStart) {
    // PID 0 is tested first, so a PID member still at its default of 0 never matches a packet.
    if (pid == 0) {
        if (unitStart) {
            parsePat(packet);
        }
        return true;
    }
    if (pid == pmtPid) {
        if (unitStart) {
            parsePmt(packet);
        }
        return true;
    }
    if (pid == audioPid) {
        return audio.parse(packet, unitStart, false);
    }
    if (pid == videoPid) {
        return video.parse(packet, unitStart, false);
    }
    Log::info(
        "tools::mp4tool::FileHandler(%d)::Process es but pid(%d), pmt(%d), audio(%d), video(%d) not support",
        __LINE__, pid, pmtPid, audioPid, videoPid);
    return true;
}

void FileHandler::parsePat(ByteArray& packet) {
    packet.readU8();
    packet.readU8();
    // The section length counts the 5 bytes skipped next, the 4-byte entries and a 4-byte
    // checksum. A length of 13 gives n = 8: one entry is read, then n = 4 ends the loop before the
    // checksum. With several entries the last one wins.
    const int32_t sectionLength = packet.readU16() & 0x3FF;
    packet.position += 5;
    // Entries never run past the packet, however long the section claims to be.
    for (int32_t n = sectionLength - 5; n > 4 && packet.position + 4 <= packet.limit; n -= 4) {
        packet.readU16();
        pmtPid = packet.readU16() & 0x1FFF;
    }
}

void FileHandler::parsePmt(ByteArray& packet) {
    packet.readU8();
    if (packet.readU8() != 2) {
        return;
    }
    const int32_t sectionLength = packet.readU16() & 0x3FF;
    packet.position += 7;
    const int32_t programInfoLength = packet.readU16() & 0xFFF;
    packet.position += static_cast<uint64_t>(programInfoLength);
    // The 9 bytes are the 7 skipped above plus the program info length field. What remains is
    // stream entries and the checksum: a section length of 23 without program info gives n = 14,
    // so two 5-byte entries are read and the loop ends at 4.
    for (int32_t n = sectionLength - 9 - programInfoLength; n > 4 && packet.position + 5 <= packet.limit;) {
        if (stopRequested()) {
            return;
        }
        const uint8_t streamType = packet.readU8();
        const int32_t pid = packet.readU16() & 0x1FFF;
        const int32_t esInfoLength = packet.readU16() & 0xFFF;
        packet.position += static_cast<uint64_t>(esInfoLength);
        n -= 5 + esInfoLength;
        // 0x0F is AAC in ADTS and 0x1B is H.264; other stream types are passed over. A later entry
        // of the same type replaces an earlier one.
        if (streamType == 0x0F) {
            audioPid = pid;
        } else if (streamType == 0x1B) {
            videoPid = pid;
        }
    }
}

}  // namespace tools::mp4tool
