// AMF0 both ways with Debian's python3-librtmp codec as the outside oracle; values compared, not bytes.

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>
#include <cstring>
#include <sstream>

#include "source/rtmfpcomm/source/amf_io.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

using namespace rtmfplib;
using namespace rtmfplib::amf;

namespace {

// Tries the import in a separate interpreter and takes exit status 0 as yes. The error output is
// dropped, so a missing module leads to a skip without noise.
bool librtmpUsable() {
    return testing_support::runCommand("/usr/bin/python3 -c 'import librtmp.amf' 2>/dev/null") == 0;
}

std::string script() {
    std::string path = RTMFP_FIXTURE_DIR;
    path.append("/amf0_librtmp.py");
    return path;
}

// The loop variable is unsigned for a reason: where char is signed, a byte from 0x80 up would give
// a negative index. 0xA5 becomes "a5".
std::string hexOf(const std::string& b) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : b) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// Reads two digits at a time. A lone last digit is ignored, and std::stoi throws if a pair does
// not start with a hex digit.
std::vector<uint8_t> fromHex(const std::string& h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Strips line ends only, as the script's output would otherwise fail an exact comparison or leave
// stray characters in the hex.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The member holds the 64 bits of a double as an integer, and memcpy turns them back without an
// aliasing problem. boost::get throws if the member is not a number.
double numberOf(const amf_member& m) {
    double d;
    uint64_t b = boost::get<number_member>(m).bytes;
    std::memcpy(&d, &b, 8);
    return d;
}

}  // namespace

// Writes six values in a row into one buffer and has the script decode them as one list, so a
// value with a wrong length would also spoil those after it.
TEST(RtmfpAmfLibrtmp, OurEncodingDecodesThere) {
    if (!librtmpUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-librtmp not installed";
    amf_serialize_runtime rt;
    std::stringbuf out;
    amf_writer w(&out);
    w.set_version(0);
    amf_string s(&rt, true);
    s.assign("hello");
    w.write(s);
    amf_number n = amf_number::of(3.25);
    w.write(n);
    amf_bool t(true);
    w.write(t);
    amf_null nul;
    w.write(nul);
    amf_object o(&rt, true);
    o.set_string("name", "peer");
    o.set_number("count", 7);
    o.set_bool("ok", false);
    o.set_null("none");
    amf_object nested(&rt, true);
    nested.set_string("k", "v");
    o.set_reference("nested", nested);
    w.write(o);
    // AMF0 has only doubles for numbers, so this integer comes back as -123456789012.0. It is
    // below 2^53 in size and therefore exact. The count 7 likewise returns as 7.0.
    amf_int64_indouble big(-123456789012LL);
    w.write(big);

    std::string got;
    ASSERT_EQ(
        0, testing_support::runCommand("/usr/bin/python3 " + script() + " decode " + hexOf(out.str()), &got));
    EXPECT_EQ(
        trimmed(got),
        "[\"hello\", 3.25, true, null, {\"count\": 7.0, \"name\": \"peer\", \"nested\": {\"k\": \"v\"}, "
        "\"none\": null, \"ok\": false}, -123456789012.0]");
}

TEST(RtmfpAmfLibrtmp, TheirEncodingDecodesHere) {
    if (!librtmpUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-librtmp not installed";
    std::string hex;
    ASSERT_EQ(
        0, testing_support::runCommand(
               "/usr/bin/python3 " + script() +
                   " encode '[{\"a\": 1.5, \"s\": \"x\", \"n\": null, \"b\": true, \"o\": {\"k\": \"v\"}}, "
                   "{\"__ecma__\": {\"e\": 2}}, [1, \"two\", false], \"str\", 42]'",
               &hex));
    auto bytes = fromHex(trimmed(hex));
    ASSERT_FALSE(bytes.empty());
    amf_serialize_runtime rt;
    parse::byte_reader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<amf_member> values;
    // The input carries no count of values, so reading goes on until no byte is left. The check
    // for 5 afterwards catches a reader that stops early or late.
    while (r.left()) {
        values.emplace_back();
        amf0_read_member(rt, r, values.back());
    }
    ASSERT_EQ(values.size(), 5u);

    // With false the wrapper starts without an entry of its own. Setting the index points it at
    // the one the reader made in the same runtime.
    amf_object o(&rt, false);
    o.index = boost::get<index_member>(values[0]).index;
    auto& e = rt.entry<object_entry>(o.index);
    EXPECT_EQ(numberOf(e.dynamic_members.at("a")), 1.5);
    std::string s;
    o.get_string("s", s);
    EXPECT_EQ(s, "x");
    // boost::get throws when the variant holds another kind, so the absence of an exception is the
    // proof of a null.
    EXPECT_NO_THROW(boost::get<null_member>(e.dynamic_members.at("n")));
    EXPECT_TRUE(o.get_bool("b", false));
    amf_object inner(&rt, false);
    o.get_reference("o", inner);
    std::string k;
    inner.get_string("k", k);
    EXPECT_EQ(k, "v");

    amf_object ecma(&rt, false);
    ecma.index = boost::get<index_member>(values[1]).index;
    // The associative array is read through amf_object, with its member found by name like that of
    // a plain object.
    EXPECT_EQ(ecma.get_number("e", 0), 2);

    amf_array arr(&rt, false);
    arr.index = boost::get<index_member>(values[2]).index;
    ASSERT_EQ(arr.size(), 3u);
    auto& ae = rt.entry<array_entry>(arr.index);
    EXPECT_EQ(numberOf(ae.dense_arr[0]), 1.0);
    std::string two;
    arr.get_string(1, two);
    EXPECT_EQ(two, "two");
    EXPECT_FALSE(boost::get<bool_member>(ae.dense_arr[2]).value);

    EXPECT_EQ(rt.entry<string_entry>(boost::get<index_member>(values[3]).index).text(), "str");
    EXPECT_EQ(numberOf(values[4]), 42.0);
}
