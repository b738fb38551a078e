#pragma once
// Turns the engine's start text ("key=value&...") and the one-line configuration file into the flat
// configuration tree of dotted keys that the log, environment, storage pool and local server read.

#include <string>

namespace json {
class Value;
}

namespace core::entrance {

// Name of the configuration file inside the engine's data folder.
inline constexpr const char* kConfigFileName = "vrn.config";

// Fills `params` from `text` and the first line of `configFile` (which wins over the text); keys the
// mapping does not write keep their values. An empty `configFile` means the data folder's
// configuration file, or none when the text names no data folder. `localParams` receives the file's line.
void loadStartupParams(const std::string& text, const std::string& configFile, json::Value& params,
                       std::string& localParams);

// "scheme://user:secret@host..." as "scheme://***@host...": an address without its credentials.
std::string redactAddress(const std::string& address);

// The start text with the user part of any address value hidden, for the log and the console.
std::string redactStartupText(const std::string& text);

}  // namespace core::entrance
