/*
 * Runs a download test in two stages: it fetches an XML node list from the recommendation host,
 * then downloads from the listed nodes one at a time and stores each outcome in its case. Both
 * stages share one downloader and one timer, and the downloader's tag tells which stage a
 * completion belongs to. A case that completes or times out moves the current index on and starts
 * the next download, so the run drives itself until the list or the node limit is used up. Results
 * can be read midway, since live speeds are recomputed at each read.
 */
#include "engine/tools/speed-test/SpeedTest.h"

#include <tinyxml.h>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/XmlText.h"
#include "engine/transport/http/HttpDownloader.h"

namespace tools::speedtest {

using core::common::format;
using core::common::Log;

namespace {

// Stage marks put on a downloader before it starts; the completion handler compares them to choose
// between reading the list and closing a case.
constexpr const char* kListTag = "speedtest::download::g3";
constexpr const char* kNodeTag = "speedtest::download::node";

// A missing element and one without text both come back as an empty string, so callers cannot tell
// the two apart.
std::string childText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent->FirstChildElement(name);
    if (child == nullptr || child->GetText() == nullptr) {
        return {};
    }
    return child->GetText();
}

// LinkEndChild hands the new nodes to their parent, which frees them with the document; nothing
// here may delete them.
void addTextElement(TiXmlElement* parent, const char* name, const std::string& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent->LinkEndChild(element);
}

}  // namespace

SpeedTest::SpeedTest(boost::asio::io_context& ioService, const core::tarnel::Enviroment& settings,
                     core::tarnel::Clock& clock)
    : ioService_(ioService),
      settings_(settings),
      timer_(std::make_unique<core::tarnel::Timer>(ioService, clock)) {}

// The downloader was given a plain pointer to this object as its listener, so it is closed before
// the object goes away.
SpeedTest::~SpeedTest() {
    stop();
}

// Returns true once the run is accepted, which says nothing of the list having arrived; getStatus
// and isRunning tell that later. The time limit is in seconds per node, while the size only goes
// into the list request. A node limit of zero or less ends the run as soon as the list is read.
bool SpeedTest::start(int32_t newSize, int32_t newTimeout, int32_t node) {
    if (running) {
        if (node == nodeLimit && newTimeout == timeout && newSize == size) {
            Log::info("tool::speedtest::start(%d)::has a testing now", __LINE__);
            return true;
        }
        // The old downloader and timer must be gone before the fields below are overwritten, or a
        // late event of the old run would act on the new run's cases.
        stop();
        Log::info("tool::speedtest::start(%d)::has a testing now,stop first", __LINE__);
    }
    running = true;
    cases.clear();
    nodeLimit = node;
    current = 0;
    timeout = newTimeout;
    size = newSize;
    Log::info("tool::SpeedTest::start(%d)::timeout(%d),size(%d),node(%d)", __LINE__, timeout, size,
              nodeLimit);
    listUrl = "http://" + settings_.mapDomain(core::tarnel::Enviroment::kSecondGslbHost) +
              "/recommend?format=2&mode=1&random=0" + "&size=" + std::to_string(size);
    requestNodeList();
    return true;
}

// Dropping the pointer is what makes later callbacks of this downloader count as expired, since
// the handlers compare against it. The timer is left alone; callers that go on arm it again.
void SpeedTest::cancelRequest(const char* reason) {
    if (downloader) {
        downloader->logResult(reason);
        downloader->close(true);
        downloader.reset();
    }
}

// Takes milliseconds while the timer counts microseconds, so 10000 becomes 10,000,000. The object
// must already be owned by a shared_ptr, or shared_from_this throws; the handler holds only a weak
// pointer, so a pending time-out does not keep a discarded test alive.
void SpeedTest::armTimer(int64_t milliseconds, void (SpeedTest::*handler)()) {
    timer_->expiresAfter(milliseconds * 1000);
    std::weak_ptr<SpeedTest> weak = shared_from_this();
    // A download that ended as its time-out fell due has moved the timer on: that time-out completes as
    // cancelled and never ends the next download or the run.
    timer_->asyncWait([weak, handler](int error) {
        if (error != 0) {
            return;
        }
        if (auto self = weak.lock()) {
            ((*self).*handler)();
        }
    });
}

// The tag is set before the download begins, so that a completion can be sorted by it.
void SpeedTest::requestNodeList() {
    cancelRequest("cancel");
    downloader = std::make_shared<core::tarnel::HttpDownloader>(ioService_, this);
    downloader->tag = kListTag;
    downloader->download(listUrl, false, false);
    armTimer(listTimeout, &SpeedTest::onNodeListTimeout);
}

// Ends the run with status -1. The other outcomes of the list stage are 0 for an answer that could
// not be parsed and 1 for a list that was read; -2 is the value before any of them.
void SpeedTest::onNodeListTimeout() {
    cancelRequest("timeout");
    Log::info("tool::speedtest::SpeedTest(%d)::downLoad G3 url(%s) is timeout ", __LINE__, listUrl.c_str());
    status = -1;
    running = false;
}

// Serves both stages. A completion from a downloader that is no longer the current one is ignored,
// so a cancelled request cannot fill in the result of the case that followed it.
bool SpeedTest::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (client == nullptr || client != downloader.get()) {
        Log::info(
            "tool::speedtest::SpeedTest:onHttpDownloadCompleted(%d)::Expired http complete for tag(%s), "
            "ignore",
            __LINE__, client != nullptr ? client->tag.c_str() : "");
        return false;
    }
    // Moving the pointer out empties the member, so startNextTest finds nothing to cancel and can
    // install a new downloader, while this local keeps the finished one alive until its figures
    // have been copied.
    const auto request = std::move(downloader);
    Log::info(
        "tool::speedtest::SpeedTest(%d)::Http complete for tag(%s),  response code(%d), details(%s), "
        "size(%d)",
        __LINE__, request->tag.c_str(), request->responseCode, request->responseDetails.c_str(),
        static_cast<int>(request->responseBody.size()));
    if (request->tag == kListTag) {
        timer_->cancel();
        readNodeList(request->responseBody);
        return true;
    }
    if (request->tag != kNodeTag) {
        return false;
    }
    // Must come before startNextTest, which arms the same timer for the next case; cancelling
    // afterwards would leave that case without a time limit.
    timer_->cancel();
    if (current >= static_cast<int32_t>(cases.size())) {
        return true;
    }
    TestCase& test = cases[static_cast<size_t>(current)];
    test.phase = 2;
    // A negative speed is raised to 0 first, because converting it to unsigned would turn it into
    // a huge number.
    test.speed = static_cast<uint64_t>(std::max<int64_t>(request->speed, 0));
    test.size = request->contentLength;
    test.utime = static_cast<int32_t>(request->totalUsedTime);
    test.bytes = request->totalBytes;
    test.failed = false;
    test.result = "OK";
    Log::info("tool::speedtest::SpeedTest(%d)::url(%s) speed = %ld", __LINE__, test.url.c_str(),
              static_cast<long>(test.speed));
    // The index moves before the next start because the data, completion and time-out handlers all
    // find their case through it.
    current += 1;
    startNextTest(current);
    return true;
}

// Refreshes the current case while its download goes on. This is the only place that sets phase 1,
// so a case that has received nothing yet still counts as waiting and is left out of the results.
bool SpeedTest::onHttpDownloadData(core::tarnel::HttpDownloader* client) {
    if (client == nullptr || client != downloader.get()) {
        Log::info(
            "tool::speedtest::SpeedTest::onHttpDownloadData(%d)::Expired http complete for tag(%s), ignore",
            __LINE__, client != nullptr ? client->tag.c_str() : "");
        return false;
    }
    if (client->tag != kNodeTag) {
        return false;
    }
    if (current >= static_cast<int32_t>(cases.size())) {
        return true;
    }
    TestCase& test = cases[static_cast<size_t>(current)];
    test.phase = 1;
    test.speed = static_cast<uint64_t>(std::max<int64_t>(client->speed, 0));
    test.size = client->contentLength;
    test.utime = static_cast<int32_t>(client->totalUsedTime);
    test.bytes = client->totalBytes;
    test.failed = false;
    test.result = "Testing";
    return true;
}

// Fills only the given list and touches no run state, so a bad answer leaves the earlier host and
// location values as they were. A document without a node list element still succeeds, with no
// cases.
bool SpeedTest::parseNodeList(const std::string& body, NodeList& list) {
    TiXmlDocument document;
    if (!core::tarnel::parseXml(document, body)) {
        Log::info("tool::speedtest::SpeedTest(%d)::parse xml failed %s", __LINE__, body.c_str());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        Log::info("tool::speedtest::SpeedTest(%d)::get xml root failed %s", __LINE__, body.c_str());
        return false;
    }
    list.host = childText(root, "host");
    list.geo = childText(root, "geo");
    list.ipstart = childText(root, "ipstart");
    list.ipend = childText(root, "ipend");
    list.desc = childText(root, "desc");
    list.cases.clear();
    if (const TiXmlElement* nodes = root->FirstChildElement("nodelist")) {
        for (const TiXmlElement* node = nodes->FirstChildElement(); node != nullptr;
             node = node->NextSiblingElement()) {
            TestCase test;
            // Attributes are taken by position, not by name: the first goes to gone, the second to
            // name and the next three to the extras. A node with two attributes leaves the extras
            // empty, and a sixth is ignored. Changing the order of this array changes what each
            // field receives.
            std::string* slots[] = {&test.gone, &test.name, &test.extra1, &test.extra2, &test.extra3};
            const TiXmlAttribute* attribute = node->FirstAttribute();
            for (std::string* slot : slots) {
                if (attribute == nullptr) {
                    break;
                }
                *slot = attribute->Value();
                attribute = attribute->Next();
            }
            if (node->GetText() != nullptr) {
                test.url = node->GetText();
            }
            list.cases.push_back(std::move(test));
        }
    }
    return true;
}

// Copies the parsed list into the run and starts the first case, start having set the index to 0.
// Status becomes 1 before that, as an empty list ends the run inside startNextTest.
void SpeedTest::readNodeList(const std::string& body) {
    NodeList list;
    if (!parseNodeList(body, list)) {
        status = 0;
        running = false;
        return;
    }
    host = std::move(list.host);
    geo = std::move(list.geo);
    ipstart = std::move(list.ipstart);
    ipend = std::move(list.ipend);
    desc = std::move(list.desc);
    cases = std::move(list.cases);
    status = 1;
    startNextTest(current);
}

// Starts case n, or ends the run when n reaches the list's end or the node limit. With five nodes
// and a limit of 3, cases 0, 1 and 2 are tested and n = 3 stops.
void SpeedTest::startNextTest(int32_t n) {
    if (n >= static_cast<int32_t>(cases.size()) || n >= nodeLimit) {
        running = false;
        return;
    }
    TestCase& test = cases[static_cast<size_t>(n)];
    Log::info("tool::SpeedTest::startNextTest(%d)::start test, case(%d/%d), url(%s)", __LINE__, n,
              static_cast<int>(cases.size()), test.url.c_str());
    cancelRequest("cancel");
    downloader = std::make_shared<core::tarnel::HttpDownloader>(ioService_, this);
    downloader->tag = kNodeTag;
    downloader->download(test.url, false, false);
    test.startTime = core::common::getCurrentTime();
    // The limit is given in seconds and armTimer expects milliseconds; widening to 64 bits first
    // keeps a large limit from overflowing.
    armTimer(static_cast<int64_t>(timeout) * 1000, &SpeedTest::onCaseTimeout);
}

// Closes the case with what had arrived by the deadline, then goes on to the next node; a slow
// node costs its own time limit and does not end the run.
void SpeedTest::onCaseTimeout() {
    if (!running || current >= static_cast<int32_t>(cases.size())) {
        return;
    }
    TestCase& test = cases[static_cast<size_t>(current)];
    if (downloader) {
        downloader->logResult("timeout");
        // Closed but not yet released: the byte count, size and times are still read from it
        // below.
        downloader->close(true);
    }
    test.phase = 3;
    test.speed = downloader ? static_cast<uint64_t>(std::max<int64_t>(downloader->speed, 0)) : 0;
    test.size = downloader ? downloader->contentLength : 0;
    test.bytes = downloader ? downloader->totalBytes : 0;
    test.utime = downloader ? static_cast<int32_t>(std::max<int64_t>(downloader->connectedTime, 0) +
                                                   std::max<int64_t>(downloader->transferTime, 0))
                            : 0;
    test.endTime = core::common::getCurrentTime();
    const int64_t elapsed = test.endTime - test.startTime;
    // Average over the wall clock in bytes per second, as the times are in microseconds: 5,000,000
    // bytes in 10,000,000 microseconds give 500,000. The zero check avoids a division by zero when
    // both times are equal.
    test.speed = elapsed == 0 ? 0 : static_cast<uint64_t>(test.bytes * 1000000 / elapsed);
    // A time-out alone is no failure; with whole-number division, only a speed of 0 or 1 byte per
    // second marks the node as failed.
    test.failed = test.speed < 2;
    test.result = "Timeout";
    Log::info("tool::speedtest::SpeedTest(%d)::Test case(%d/%d), url(%s) is timeout ", __LINE__, current,
              static_cast<int>(cases.size()), test.url.c_str());
    downloader.reset();
    current += 1;
    startNextTest(current);
}

// Cancels the timer and the download but keeps the cases, so results gathered so far stay
// readable. It avoids shared_from_this, which the destructor's call could not use.
bool SpeedTest::stop() {
    timer_->cancel();
    if (downloader) {
        downloader->close(true);
        downloader.reset();
    }
    running = false;
    Log::info("tool::speedtest::SpeedTest(%d)::stop", __LINE__);
    return true;
}

// Replaces the downloader's own figure with the average since the case started, so a stalled
// download shows a falling speed from one read to the next. Finished and timed-out cases keep
// their final values.
void SpeedTest::updateLiveSpeeds() {
    const int64_t now = core::common::getCurrentTime();
    for (auto& test : cases) {
        if (test.phase == 1) {
            test.endTime = now;
            const int64_t elapsed = test.endTime - test.startTime;
            test.speed = elapsed == 0 ? 0 : static_cast<uint64_t>(test.bytes * 1000000 / elapsed);
        }
    }
}

std::string SpeedTest::result(const std::string& format) {
    updateLiveSpeeds();
    return format == "json" ? resultJson() : resultXml();
}

std::string SpeedTest::resultJson() {
    json::Value out(json::objectValue);
    out["host"] = json::Value(host);
    out["ipstart"] = json::Value(ipstart);
    out["ipend"] = json::Value(ipend);
    out["geo"] = json::Value(geo);
    out["desc"] = json::Value(desc);
    out["status"] = json::Value(status);
    // Reads 1 only when at least two cases are listed and no run is under way; the XML result uses
    // the same rule.
    out["allfinish"] = json::Value(cases.size() < 2 ? 0 : (running ? 0 : 1));
    json::Value& items = out["items"];
    items = json::Value(json::arrayValue);
    for (size_t i = 0; i < cases.size(); ++i) {
        const TestCase& test = cases[i];
        if (test.phase <= 0) {
            continue;
        }
        // Cases run in order, so those still waiting are at the tail and the index of a reported
        // item equals its place in the list, without gaps.
        json::Value& item = items[static_cast<json::Value::ArrayIndex>(i)];
        item["failed"] = json::Value(test.failed);
        item["gone"] = json::Value(test.gone);
        item["speed"] = json::Value(static_cast<json::Value::UInt64>(test.speed));
        item["utime"] = json::Value(test.utime);
        item["size"] = json::Value(test.size);
        item["url"] = json::Value(test.url);
        item["name"] = json::Value(test.name);
        item["result"] = json::Value(test.result);
    }
    return json::FastWriter().write(out);
}

std::string SpeedTest::resultXml() {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    const int allFinish = cases.size() < 2 ? 0 : (running ? 0 : 1);
    addTextElement(root, "type", "testspeed");
    // The run's values are written twice over: once under the root and again inside each node's
    // entry.
    auto addRunValues = [this](TiXmlElement* parent) {
        addTextElement(parent, "host", host);
        addTextElement(parent, "ipstart", ipstart);
        addTextElement(parent, "ipend", ipend);
        addTextElement(parent, "geo", geo);
        addTextElement(parent, "desc", desc);
    };
    addRunValues(root);
    addTextElement(root, "status", std::to_string(status));
    addTextElement(root, "allfinish", std::to_string(allFinish));
    for (const auto& test : cases) {
        if (test.phase <= 0) {
            continue;
        }
        auto* info = new TiXmlElement("nodeinfo");
        root->LinkEndChild(info);
        addRunValues(info);
        auto* node = new TiXmlElement("node");
        node->SetAttribute("failed", test.failed ? "1" : "0");
        node->SetAttribute("gone", test.gone.c_str());
        // XML gives the speed in units of 1024 bytes per second, rounded down, where JSON gives
        // plain bytes: 500,000 becomes 488 here.
        node->SetAttribute("speed", std::to_string(test.speed / 1024).c_str());
        node->SetAttribute("utime", std::to_string(test.utime).c_str());
        node->SetAttribute("size", std::to_string(test.size).c_str());
        node->SetAttribute("url", test.url.c_str());
        node->SetAttribute("name", test.name.c_str());
        node->SetAttribute("result", test.result.c_str());
        info->LinkEndChild(node);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.Str();
}

}  // namespace tools::speedtest
