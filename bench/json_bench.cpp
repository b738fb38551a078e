// The engine's JSON reader and writers beside nlohmann-json and RapidJSON on one catalogue-like
// document, in one run: each figure, then the time ratio ours / peer (below 1: ours is faster).

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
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

const std::string& document() {
    static const std::string doc = makeCatalogue(2000);
    return doc;
}

void ours_Reader(benchmark::State& state) {
    for (auto _ : state) {
        json::Value root;
        json::Reader reader;
        if (!reader.parse(document(), root, false)) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void nlohmann_Reader(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json root = nlohmann::json::parse(document());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void rapidjson_Reader(benchmark::State& state) {
    for (auto _ : state) {
        rapidjson::Document root;
        root.Parse(document().data(), document().size());
        if (root.HasParseError()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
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

BENCHMARK(ours_Reader)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_Reader)->Unit(benchmark::kMicrosecond);
BENCHMARK(rapidjson_Reader)->Unit(benchmark::kMicrosecond);
BENCHMARK(ours_FastWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_FastWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK(rapidjson_FastWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK(ours_StyledWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_StyledWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK(rapidjson_StyledWriter)->Unit(benchmark::kMicrosecond);

// Prints as the console does and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("Document: %zu bytes\n", document().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime ours / peer (below 1: ours is faster)\n");
    for (const char* task : {"Reader", "FastWriter", "StyledWriter"}) {
        auto ours = reporter.times.find(std::string("ours_") + task);
        if (ours == reporter.times.end()) {
            continue;
        }
        std::printf("%-13s", task);
        for (const char* peer : {"nlohmann", "rapidjson"}) {
            auto theirs = reporter.times.find(std::string(peer) + "_" + task);
            if (theirs != reporter.times.end()) {
                std::printf("  vs %-9s %.2f", peer, ours->second / theirs->second);
            }
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
