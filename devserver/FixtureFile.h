#pragma once
// Reads a fixture file whole, for the devserver's routes.

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; empty optional when it cannot be opened.
std::optional<std::string> readFixtureFile(const std::filesystem::path& path);
