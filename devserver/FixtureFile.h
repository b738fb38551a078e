#pragma once
// Reads a fixture file whole, for the devserver's routes.

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; empty optional when it cannot be opened.
std::optional<std::string> readFixtureFile(const std::filesystem::path& path);
// Writes the server's own address, "http://" + the request's Host header, where `text` says "{{host}}", so
// a fixture can link to other routes of the same server whatever port it runs on.
void fillHostPlaceholder(std::string& text, const std::string& hostHeader);
