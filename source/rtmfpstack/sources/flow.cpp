/*
 * Sets up the record that send and receive flows have in common, and translates between a flow's
 * kind number and the metadata bytes that announce it. make_metadata writes the bytes and
 * parse_metadata recognises them, so the two signature lists have to change together. Neither
 * touches a flow's state; an unknown kind gives empty metadata, and unknown bytes give
 * no_metadata.
 */
#include "source/rtmfpstack/sources/flow.h"

#include "source/rtmfpstack/sources/byte_io.h"

namespace rtmfplib::impl {

flow::flow(const stack_env& env, const flow_options& o, uint8_t direction)
    : env_(env),
      deadline_(env.now()),
      direction_(direction),
      session_id_(o.session_id),
      flow_id_(o.flow_id),
      associated_(o.associated_flow_id),
      kind_(o.metadata_kind ? *o.metadata_kind : no_metadata),
      user_index_(o.user_index),
      local_index_(o.local_index) {
    deadline_.set_ms(env.now(), 0);
}

std::vector<uint8_t> flow::make_metadata(int32_t kind, uint32_t localIndex) {
    std::vector<uint8_t> m;
    auto vlu = [&](uint64_t v) {
        // Ten bytes hold a full 64-bit value at seven bits each.
        uint8_t b[10];
        uint32_t n = generate::encode_bit7var(v, b);
        m.insert(m.end(), b, b + n);
    };
    switch (kind) {
        case 0x41:
            m = {'T', 'C', 0x04};
            vlu(localIndex);
            break;
        case 0x42:
            m = {'T', 'C', 0x04, 0x00};
            break;
        case 0x43:
            m = {'G', 'C'};
            break;
        case 0x81:
            m = {'T', 'C', 0x04, 0xFA, 0x89};
            vlu(localIndex);
            break;
        case 0x82:
            m = {'T', 'C', 0x04, 0xFA, 0x89, 0x00};
            break;
        case 0x83:
            m = {'G', 'C', 0xFA, 0x89};
            break;
        default:
            break;
    }
    return m;
}

int32_t flow::parse_metadata(const std::vector<uint8_t>& b) {
    auto starts = [&](std::initializer_list<uint8_t> p) {
        return b.size() >= p.size() && std::equal(p.begin(), p.end(), b.begin());
    };
    auto exact = [&](std::initializer_list<uint8_t> p) { return b.size() == p.size() && starts(p); };
    // Longer signatures are tested before their own prefixes: T C 04 FA 89 07 also starts with T C
    // 04 and would be taken for 0x41 instead of 0x81.
    if (exact({'T', 'C', 0x04, 0xFA, 0x89, 0x00}))
        return 0x82;
    if (starts({'T', 'C', 0x04, 0xFA, 0x89}))
        return 0x81;
    if (exact({'T', 'C', 0x04, 0x00}))
        return 0x42;
    if (starts({'T', 'C', 0x04}))
        return 0x41;
    if (exact({'G', 'C', 0xFA, 0x89}))
        return 0x83;
    if (exact({'G', 'C'}))
        return 0x43;
    return no_metadata;
}

}  // namespace rtmfplib::impl
