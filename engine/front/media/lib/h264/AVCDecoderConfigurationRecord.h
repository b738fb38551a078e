#pragma once
// The H.264 decoder configuration record (ISO/IEC 14496-15) of an AVC sequence header, and the two forms
// in which the outputs hand its parameter sets on: Annex B for TS and sprop-parameter-sets for SDP.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/media/lib/ByteCursor.h"

namespace core::media::lib::h264 {

class AVCDecoderConfigurationRecord {
  public:
    bool valid = false;
    uint8_t profile = 0;
    uint8_t profileCompatibility = 0;
    uint8_t level = 0;
    uint8_t lengthSizeMinusOne = 0;
    std::vector<std::string> sps;
    std::vector<std::string> pps;
    // Only profiles 100, 110, 122 and 144 carry these.
    uint8_t chromaFormat = 0;
    uint8_t bitDepthLumaMinus8 = 0;
    uint8_t bitDepthChromaMinus8 = 0;
    std::vector<std::string> spsExt;

    // Reads a record from the cursor; on false `valid` stays unset.
    bool parse(ByteCursor& cursor);
    // Appends each SPS, then each PPS, behind a 00 00 00 01 start code. Nothing when not valid.
    void toAnnexB(std::string& out) const;
    // Appends Base64(all SPS bytes) "," Base64(all PPS bytes). Nothing when not valid.
    void toSpropParameterSets(std::string& out) const;
    void clear();
};

}  // namespace core::media::lib::h264
