#include "engine/protocols/rtmfp/RtmfpAmfMembers.h"

namespace protocol::rtmfp {

namespace amf = rtmfplib::amf;

bool amfMemberArray(amf::amf_object& object, const char* name, amf::amf_array& out) {
    object.get_reference(name, out);
    out.index = amfEntryOf<amf::array_entry>(*object.runtime, out);
    return out.valid();
}

bool amfMemberBytes(amf::amf_object& object, const char* name, amf::amf_byte_array& out) {
    object.get_reference(name, out);
    const uint32_t index = amfEntryOf<amf::raw_entry>(*object.runtime, out);
    out.index =
        index != amf::no_index &&
                boost::get<amf::raw_entry>(object.runtime->values[index]).raw_type == amf::type_byte_array
            ? index
            : amf::no_index;
    return out.valid();
}

bool amfArrayObject(amf::amf_array& array, uint32_t at, amf::amf_object& out) {
    array.get_reference(at, out);
    out.index = amfEntryOf<amf::object_entry>(*array.runtime, out);
    return out.valid();
}

std::string amfMemberText(amf::amf_object& object, const char* name) {
    amf::amf_string probe(object.runtime, false);
    object.get_reference(name, probe);
    if (amfEntryOf<amf::string_entry>(*object.runtime, probe) == amf::no_index)
        return std::string();
    std::string text;
    object.get_string(name, text);
    return text;
}

int64_t amfMemberInteger(amf::amf_object& object, const char* name) {
    const int32_t small = object.get_int(name, -1);
    if (small >= 0)
        return small;
    return object.get_number(name, -1);
}

}  // namespace protocol::rtmfp
