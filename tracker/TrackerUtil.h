#pragma once
// The tracker's small shared functions: identifiers, the clock, folders, its log line, the process-wide
// start id and hardware type, and its settings (PALVUE_TRACKER_*), read from the environment on each call.

#include <cstdint>
#include <functional>
#include <string>

namespace orlis {

// A new random UUID in upper-case 8-4-4-4-12 text form.
std::string newUuidString();
// Every non-overlapping occurrence of a non-empty pattern replaced, left to right.
std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement);
// A fresh 32-digit identifier: a UUID without its hyphens.
std::string newIdentifier();
// Milliseconds since 1970-01-01 UTC.
int64_t nowMs();
// Creates every missing folder of the path; stops silently at the first that cannot be made.
void makeDirs(const std::string& path, unsigned mode);
// The sandbox's Documents folder, without a trailing slash.
std::string documentsPath();

// One log line, "[tag] text", to the console when PALVUE_LOG was set at the first line, and to the sink a
// test installed.
void logLine(const std::string& tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same line without a tag.
void logText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Receives every log line as well; empty to stop. Tests use it to see what the tracker said.
void setLogSink(std::function<void(const std::string&)> sink);

void setStartId(const std::string& text);
std::string getStartId();
void setHardwareType(const std::string& text);
std::string getHardwareType();

// Settings; each falls back to its default when absent or out of range.
struct TrackerSettings {
    // The collection host (name or address) and port; an empty host means no collector is configured.
    static std::string collectorHost();
    static int collectorPort();
    // The configuration service's address, "http://host:port"; empty means none.
    static std::string configAddress();
    // The pause after each processed message, stored file or retry, in milliseconds (default 1000).
    static int pauseMs();
    // Connect, write and read deadline of one delivery, in milliseconds (default 10000).
    static int ioTimeoutMs();
    // The configuration request's overall deadline, in milliseconds (default 10000).
    static int configTimeoutMs();
    // Bounds of the unsent store: files (default 2000) and bytes (default 8 MiB).
    static int storeMaxFiles();
    static int64_t storeMaxBytes();
};

}  // namespace orlis
