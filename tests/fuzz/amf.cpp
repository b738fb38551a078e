// AMF0 and AMF3 as peers and servers send them in Flash messages: a run of values decoded into one
// runtime (so that references between them resolve) and encoded again, the command readers of the
// client layer, and a registered command handler decoding its parameters.
// Input: one option byte, then the message bytes. Option & 3: 0 AMF0 values (with the switch to AMF3),
// 1 AMF3 values, 2 the "_result", "play" and sample-access readers, 3 a command handler whose
// parameter kinds are the next byte's low five bits (their count) and one byte each.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "source/client/source/client_messages.h"
#include "source/rtmfpcomm/source/amf_io.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/QuietStackLog.h"

using namespace rtmfplib;
using namespace rtmfplib::amf;

namespace {

constexpr int kKinds = 16;

// A value object of the kind numbered `kind` (mod the number of kinds).
std::unique_ptr<amf_type_base> valueOfKind(int kind, amf_serialize_runtime* rt) {
    switch (kind % kKinds) {
        case 0:
            return std::make_unique<amf_number>();
        case 1:
            return std::make_unique<amf_bool>();
        case 2:
            return std::make_unique<amf_string>(rt, false);
        case 3:
            return std::make_unique<amf_object>(rt, false);
        case 4:
            return std::make_unique<amf_null>();
        case 5:
            return std::make_unique<amf_undefined>();
        case 6:
            return std::make_unique<amf_array>(rt, false);
        case 7:
            return std::make_unique<amf_date>(rt, false);
        case 8:
            return std::make_unique<amf_oldxml>(rt, false);
        case 9:
            return std::make_unique<amf_int>();
        case 10:
            return std::make_unique<amf_xml>(rt, false);
        case 11:
            return std::make_unique<amf_byte_array>(rt, false);
        case 12:
            return std::make_unique<amf_pending_type<type_vector_int>>(rt);
        case 13:
            return std::make_unique<amf_pending_type<type_vector_object>>(rt);
        case 14:
            return std::make_unique<amf_pending_type<type_dictionary>>(rt);
        default:
            return std::make_unique<amf_int64_indouble>();
    }
}

// The first kind whose values may start with the marker, or none.
std::unique_ptr<amf_type_base> valueForMarker(int version, uint8_t marker, amf_serialize_runtime* rt) {
    for (int kind = 0; kind < kKinds; ++kind) {
        auto value = valueOfKind(kind, rt);
        if (marker_accepts(version, marker, value->type()) ||
            (kind == 3 && (marker_accepts(version, marker, type_typed_object) ||
                           marker_accepts(version, marker, type_associative))) ||
            (kind == 1 && marker_accepts(version, marker, type_true)))
            return value;
    }
    return nullptr;
}

void valuesRoundTrip(int version, std::string_view bytes) {
    amf_serialize_runtime rt;
    std::vector<std::unique_ptr<amf_type_base>> values;
    std::vector<int> versions;
    parse::byte_reader r(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    try {
        while (r.left()) {
            const bool amf3 = version == 3 || skip_amf3_switch(r);
            if (!r.left())
                break;
            auto value = valueForMarker(amf3 ? 3 : 0, *r.cursor(), &rt);
            if (!value)
                break;
            if (amf3)
                value->amf3_read(r);
            else
                value->amf0_read(r);
            values.push_back(std::move(value));
            versions.push_back(amf3 ? 3 : 0);
        }
    } catch (const std::exception&) {
        // A value that does not decode ends the message; those before it stand.
    }
    rt.string_refs.clear();
    rt.traits_refs.clear();
    rt.object_refs.clear();
    std::stringbuf out;
    try {
        for (size_t i = 0; i < values.size(); ++i)
            write_switching(&out, versions[i], *values[i]);
    } catch (const still_not_implied&) {
    } catch (const amf_fail_base&) {
    }
}

void commandReaders(std::string_view bytes) {
    flow_message m;
    m.data.assign(bytes.begin(), bytes.end());
    try {
        std::string code;
        rtmfplib_client::read_connect_result(m, code);
    } catch (const std::exception&) {
    }
    std::string name;
    rtmfplib_client::read_play_request(m, name);
    bool first = false, second = false;
    try {
        rtmfplib_client::read_sample_access(m, first, second, name);
    } catch (const std::exception&) {
    }
    rtmfplib_client::raw_message_view raw{};
    if (rtmfplib_client::read_raw_message(m, raw))
        fuzz::require(raw.data + raw.length == m.data.data() + m.data.size(),
                      "a raw message ends with its bytes");
}

class FuzzHandler : public rtmfplib_client::farpeer_invoke_handler {
  public:
    explicit FuzzHandler(std::vector<int> kinds) : kinds_(std::move(kinds)) {}
    int param_count() override { return static_cast<int>(kinds_.size()); }
    amf_type_base* assign_param(int index, amf_serialize_runtime* rt) override {
        values_.push_back(valueOfKind(kinds_.at(static_cast<size_t>(index)), rt));
        return values_.back().get();
    }
    void call(int count, amf_type_base** values) override {
        fuzz::require(count <= rtmfplib_client::max_command_parameters,
                      "a call has at most the parameters allowed");
        for (int i = 0; i < count; ++i)
            fuzz::require(values[i] == values_.at(static_cast<size_t>(i)).get(),
                          "each parameter is the one assigned");
        // A handler reads its strings and objects as the engine's handlers do.
        for (int i = 0; i < count; ++i) {
            if (auto* text = dynamic_cast<amf_string*>(values[i]); text && text->valid())
                (void)text->str();
            if (auto* object = dynamic_cast<amf_object*>(values[i]); object && object->valid()) {
                std::string out;
                object->get_string("code", out);
                (void)object->get_int("id", 0);
            }
        }
    }

  private:
    std::vector<int> kinds_;
    std::vector<std::unique_ptr<amf_type_base>> values_;
};

}  // namespace

PALVUE_FUZZ_TARGET(amf) {
    fuzz::FuzzInput input(data, size);
    const uint8_t option = input.byte();
    switch (option & 3) {
        case 0:
            valuesRoundTrip(0, input.rest());
            break;
        case 1:
            valuesRoundTrip(3, input.rest());
            break;
        case 2:
            commandReaders(input.rest());
            break;
        default: {
            const int count = input.byte() & 31;
            std::vector<int> kinds;
            for (int i = 0; i < count; ++i)
                kinds.push_back(input.byte());
            FuzzHandler handler(kinds);
            const std::map<std::string, rtmfplib_client::farpeer_invoke_handler*> handlers = {
                {"onStatus", &handler}, {"play", &handler}, {"setPeerInfo", &handler}};
            flow_message m;
            const auto rest = input.rest();
            m.data.assign(rest.begin(), rest.end());
            rtmfplib_client::dispatch_command(m, handlers);
            break;
        }
    }
    return 0;
}
