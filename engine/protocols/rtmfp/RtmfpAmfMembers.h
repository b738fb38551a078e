#pragma once
// Typed reads of the members of a decoded AMF object that never trust the peer's types: a member of the
// wrong type reads as absent. Shared by the pipe-message reader and the session's control calls.

#include <cstdint>
#include <string>

#include "source/rtmfpcomm/source/amf_io.h"

namespace protocol::rtmfp {

// The value index a reference points at when it holds a value of the entry type T, else no index.
template <typename T>
uint32_t amfEntryOf(rtmfplib::amf::amf_serialize_runtime& runtime,
                    rtmfplib::amf::amf_reference_type& reference) {
    if (!reference.valid() || reference.index >= runtime.values.size())
        return rtmfplib::amf::no_index;
    return boost::get<T>(&runtime.values[reference.index]) != nullptr ? reference.index
                                                                      : rtmfplib::amf::no_index;
}

bool amfMemberArray(rtmfplib::amf::amf_object& object, const char* name, rtmfplib::amf::amf_array& out);
bool amfMemberBytes(rtmfplib::amf::amf_object& object, const char* name, rtmfplib::amf::amf_byte_array& out);
bool amfArrayObject(rtmfplib::amf::amf_array& array, uint32_t at, rtmfplib::amf::amf_object& out);
// "" when the member is absent or no string.
std::string amfMemberText(rtmfplib::amf::amf_object& object, const char* name);
// A non-negative integer or number member, else -1.
int64_t amfMemberInteger(rtmfplib::amf::amf_object& object, const char* name);

}  // namespace protocol::rtmfp
