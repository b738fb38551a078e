// The node list the speed test's service answers: an XML document whose root names where the device
// is (host, geo, address range, description) and lists the nodes to test, each with its attributes
// and URL. Input: the answer's body.

#include <cstdint>
#include <string>

#include "engine/tools/speed-test/SpeedTest.h"
#include "tests/fuzz/FuzzInput.h"

using tools::speedtest::NodeList;
using tools::speedtest::SpeedTest;

PALVUE_FUZZ_TARGET(speed_test) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    NodeList list;
    if (!SpeedTest::parseNodeList(body, list))
        return 0;
    fuzz::require(list.cases.size() <= size / 4, "every node takes an element of the answer");
    return 0;
}
