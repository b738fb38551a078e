// The engine's JSON reader and writers beside nlohmann-json and RapidJSON on a catalogue-like document,
// a deeply nested one and the real replies the devserver serves, in one run, the sides taking turns round by
// round: each figure, then the processor-time ratio ours / peer of each round, their median and range (below
// 1: ours is faster), and the heap each reader's tree holds against the input's size.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/StyledWriter.h"
#include "engine/front/json/Value.h"

namespace {

// A catalogue: items with texts (some needing escapes, some UTF-8), integers, reals, flags, tag lists
// and nested variants, as channel lists and API replies carry them.
std::string makeCatalogue(int items) {
    std::mt19937 random(20261217);
    auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    const char* words[] = {"live",           "news",         "sport",      "movie",
                           "drama",          "kids",         "music",      "\xC3\xA9t\xC3\xA9",
                           "\\\"quoted\\\"", "line\\nbreak", "tab\\there", "slash/path",
                           "\\u00e9cole"};
    auto text = [&](int count) {
        std::string out = "\"";
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                out += ' ';
            }
            out += words[pick(13)];
        }
        return out + "\"";
    };
    std::string doc = "{\"version\":3,\"generated\":1766000000123456,\"items\":[";
    for (int i = 0; i < items; ++i) {
        if (i > 0) {
            doc += ',';
        }
        doc += "{\"id\":" + std::to_string(100000 + i) + ",\"title\":" + text(4 + pick(6)) +
               ",\"description\":" + text(20 + pick(30)) +
               ",\"price\":" + std::to_string(pick(100000) / 100.0) +
               ",\"rating\":" + std::to_string(pick(50) / 10.0 + 0.05) +
               ",\"duration\":" + std::to_string(pick(7200000)) +
               ",\"available\":" + (pick(2) ? "true" : "false") + ",\"poster\":null,\"tags\":[";
        int tags = 1 + pick(5);
        for (int t = 0; t < tags; ++t) {
            if (t > 0) {
                doc += ',';
            }
            doc += text(1);
        }
        doc += "],\"variants\":[";
        int variants = 1 + pick(4);
        for (int v = 0; v < variants; ++v) {
            doc += std::string(v > 0 ? "," : "") + "{\"bitrate\":" + std::to_string(400 + pick(8000)) +
                   ",\"width\":" + std::to_string(320 * (1 + pick(6))) +
                   ",\"fps\":" + std::to_string(23.976 + pick(3) * 6.0) +
                   ",\"url\":\"http://cdn.example.test/v/" + std::to_string(i) + "/" + std::to_string(v) +
                   ".m3u8?token=a%20b&x=1\"}";
        }
        doc += "],\"stats\":{\"views\":" + std::to_string(pick(1 << 30)) +
               ",\"likes\":" + std::to_string(pick(1 << 20)) +
               ",\"share\":" + std::to_string(pick(1000) / 1000.0) + "}}";
    }
    return doc + "]}";
}

// A tree of small objects and arrays, nested `depth` deep, with short names and small scalars: the shape
// of settings and state files, where the containers weigh more than the texts.
void appendNested(std::string& doc, int depth, std::mt19937& random) {
    if (depth == 0) {
        doc += std::to_string(random() % 1000);
        return;
    }
    doc += "{\"n\":" + std::to_string(random() % 100) + ",\"on\":" + (random() % 2 ? "true" : "false") +
           ",\"kids\":[";
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            doc += ',';
        }
        appendNested(doc, depth - 1, random);
    }
    doc += "],\"last\":";
    appendNested(doc, depth - 1, random);
    doc += '}';
}

std::string makeNested(int depth) {
    std::mt19937 random(20261228);
    std::string doc;
    appendNested(doc, depth, random);
    return doc;
}

// Every JSON reply the devserver serves and the reply-model fixture: many small and middling documents
// with long member names, in a fixed order. A file that RapidJSON cannot read is not JSON and is left out.
const std::vector<std::string>& replies() {
    static const std::vector<std::string> docs = [] {
        namespace fs = std::filesystem;
        const fs::path root = PALVUE_SOURCE_DIR;
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root / "devserver/fixtures")) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") {
                paths.push_back(entry.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        paths.push_back(root / "tests/App/API/Models/fixtures/reply_models.json");
        std::vector<std::string> read;
        for (const fs::path& path : paths) {
            std::ifstream in(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            rapidjson::Document check;
            check.Parse(text.data(), text.size());
            if (!text.empty() && !check.HasParseError()) {
                read.push_back(std::move(text));
            }
        }
        return read;
    }();
    return docs;
}

size_t repliesSize() {
    size_t size = 0;
    for (const std::string& doc : replies()) {
        size += doc.size();
    }
    return size;
}

const std::string& document() {
    static const std::string doc = makeCatalogue(2000);
    return doc;
}

const std::string& nestedDocument() {
    static const std::string doc = makeNested(8);
    return doc;
}

template <const std::string& (*Document)()>
void oursRead(benchmark::State& state) {
    for (auto _ : state) {
        json::Value root;
        json::Reader reader;
        if (!reader.parse(Document(), root, false)) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

template <const std::string& (*Document)()>
void nlohmannRead(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json root = nlohmann::json::parse(Document());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

template <const std::string& (*Document)()>
void rapidjsonRead(benchmark::State& state) {
    for (auto _ : state) {
        rapidjson::Document root;
        root.Parse(Document().data(), Document().size());
        if (root.HasParseError()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void ours_Reader(benchmark::State& state) {
    oursRead<document>(state);
}
void nlohmann_Reader(benchmark::State& state) {
    nlohmannRead<document>(state);
}
void rapidjson_Reader(benchmark::State& state) {
    rapidjsonRead<document>(state);
}
void ours_NestedReader(benchmark::State& state) {
    oursRead<nestedDocument>(state);
}
void nlohmann_NestedReader(benchmark::State& state) {
    nlohmannRead<nestedDocument>(state);
}
void rapidjson_NestedReader(benchmark::State& state) {
    rapidjsonRead<nestedDocument>(state);
}

// A fresh reader for each reply, as the engine reads them.
void ours_RepliesReader(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& doc : replies()) {
            json::Value root;
            json::Reader reader;
            if (!reader.parse(doc, root, false)) {
                state.SkipWithError("parse failed");
                return;
            }
            benchmark::DoNotOptimize(root);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * repliesSize()));
}
void nlohmann_RepliesReader(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& doc : replies()) {
            nlohmann::json root = nlohmann::json::parse(doc);
            benchmark::DoNotOptimize(root);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * repliesSize()));
}
void rapidjson_RepliesReader(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& doc : replies()) {
            rapidjson::Document root;
            root.Parse(doc.data(), doc.size());
            if (root.HasParseError()) {
                state.SkipWithError("parse failed");
                return;
            }
            benchmark::DoNotOptimize(root);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * repliesSize()));
}

// The heap a parsed tree holds once the parse is over (the reader and any copy of the input gone).
size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Every document of `docs` read and held at once.
template <typename Parse>
double treeBytesPerInputByte(const std::vector<std::string>& docs, Parse parse) {
    size_t input = 0;
    for (const std::string& doc : docs) {
        input += doc.size();
    }
    malloc_trim(0);
    const size_t before = heapInUse();
    size_t held = 0;
    parse(docs, [&] { held = heapInUse() - before; });
    return static_cast<double>(held) / static_cast<double>(input);
}

void printTreeSizes(const char* name, const std::vector<std::string>& docs) {
    const double ours = treeBytesPerInputByte(docs, [](const std::vector<std::string>& texts, auto measure) {
        std::vector<json::Value> roots(texts.size());
        {
            json::Reader reader;
            for (size_t i = 0; i < texts.size(); ++i) {
                reader.parse(texts[i], roots[i], false);
            }
        }
        measure();
    });
    const double nlohmann =
        treeBytesPerInputByte(docs, [](const std::vector<std::string>& texts, auto measure) {
            std::vector<nlohmann::json> roots;
            roots.reserve(texts.size());
            for (const std::string& text : texts) {
                roots.push_back(nlohmann::json::parse(text));
            }
            measure();
        });
    const double rapidjson =
        treeBytesPerInputByte(docs, [](const std::vector<std::string>& texts, auto measure) {
            std::vector<rapidjson::Document> roots(texts.size());
            for (size_t i = 0; i < texts.size(); ++i) {
                roots[i].Parse(texts[i].data(), texts[i].size());
            }
            measure();
        });
    std::printf("%-13s tree / input: ours %.2f  nlohmann %.2f  rapidjson %.2f\n", name, ours, nlohmann,
                rapidjson);
}

template <typename Writer>
void oursWrite(benchmark::State& state) {
    json::Value root;
    root.parse(document(), false);
    Writer writer;
    size_t size = 0;
    for (auto _ : state) {
        std::string out = writer.write(root);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void ours_FastWriter(benchmark::State& state) {
    oursWrite<json::FastWriter>(state);
}

void ours_StyledWriter(benchmark::State& state) {
    oursWrite<json::StyledWriter>(state);
}

void nlohmannWrite(benchmark::State& state, int indent) {
    nlohmann::json root = nlohmann::json::parse(document());
    size_t size = 0;
    for (auto _ : state) {
        std::string out = root.dump(indent);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void nlohmann_FastWriter(benchmark::State& state) {
    nlohmannWrite(state, -1);
}

void nlohmann_StyledWriter(benchmark::State& state) {
    nlohmannWrite(state, 3);
}

template <typename Writer>
void rapidjsonWrite(benchmark::State& state) {
    rapidjson::Document root;
    root.Parse(document().data(), document().size());
    size_t size = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        root.Accept(writer);
        std::string out(buffer.GetString(), buffer.GetSize());
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void rapidjson_FastWriter(benchmark::State& state) {
    rapidjsonWrite<rapidjson::Writer<rapidjson::StringBuffer>>(state);
}

void rapidjson_StyledWriter(benchmark::State& state) {
    rapidjsonWrite<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(state);
}

// The three sides of each task, registered in turns: ours, nlohmann, RapidJSON, then the next round.
struct Task {
    const char* name;
    void (*sides[3])(benchmark::State&);
};
constexpr Task kTasks[] = {
    {"Reader", {ours_Reader, nlohmann_Reader, rapidjson_Reader}},
    {"NestedReader", {ours_NestedReader, nlohmann_NestedReader, rapidjson_NestedReader}},
    {"RepliesReader", {ours_RepliesReader, nlohmann_RepliesReader, rapidjson_RepliesReader}},
    {"FastWriter", {ours_FastWriter, nlohmann_FastWriter, rapidjson_FastWriter}},
    {"StyledWriter", {ours_StyledWriter, nlohmann_StyledWriter, rapidjson_StyledWriter}},
};
constexpr const char* kSides[] = {"ours", "nlohmann", "rapidjson"};

// Prints as the console does and keeps each benchmark's processor time per iteration, round by round, for
// the ratios: on a busy machine the wall clock also counts the turns other processes took, which fall on
// one side more than on the other, while the work a side does costs it the same processor time.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    std::map<std::string, std::vector<double>> times;
};

// The ratios ours / theirs of the rounds both sides ran, sorted.
std::vector<double> roundRatios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t round = 0; round < ours.size() && round < theirs.size(); ++round) {
        ratios.push_back(ours[round] / theirs[round]);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

double median(const std::vector<double>& sorted) {
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Rounds taking turns between the sides, so that a moment of load on the machine weighs on no side
    // alone; JSON_BENCH_ROUNDS changes their number (default 5).
    const char* roundsText = std::getenv("JSON_BENCH_ROUNDS");
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
    for (int round = 0; round < rounds; ++round) {
        for (const Task& task : kTasks) {
            for (int side = 0; side < 3; ++side) {
                benchmark::RegisterBenchmark((std::string(kSides[side]) + "_" + task.name).c_str(),
                                             task.sides[side])
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    std::printf(
        "Documents: catalogue %zu bytes, nested %zu bytes, %zu replies of %zu bytes; %d rounds taking turns "
        "between the sides\n",
        document().size(), nestedDocument().size(), replies().size(), repliesSize(), rounds);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nProcessor time ours / peer, median of the rounds (lowest-highest; below 1: ours is faster)\n");
    for (const Task& entry : kTasks) {
        const char* task = entry.name;
        auto ours = reporter.times.find(std::string("ours_") + task);
        if (ours == reporter.times.end()) {
            continue;
        }
        std::printf("%-13s", task);
        for (const char* peer : {"nlohmann", "rapidjson"}) {
            auto theirs = reporter.times.find(std::string(peer) + "_" + task);
            if (theirs == reporter.times.end()) {
                continue;
            }
            const std::vector<double> ratios = roundRatios(ours->second, theirs->second);
            if (!ratios.empty()) {
                std::printf("  vs %-9s %.2f (%.2f-%.2f)", peer, median(ratios), ratios.front(),
                            ratios.back());
            }
        }
        std::printf("\n");
    }
    std::printf("\nHeap held by the parsed tree / input bytes\n");
    printTreeSizes("Reader", {document()});
    printTreeSizes("NestedReader", {nestedDocument()});
    printTreeSizes("RepliesReader", replies());
    benchmark::Shutdown();
    return 0;
}
