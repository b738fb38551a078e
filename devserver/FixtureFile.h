#pragma once
// What the devserver's routes share: reading a fixture file whole, the host placeholder, the digest the
// product's services sign with.

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; empty optional when it cannot be opened.
std::optional<std::string> readFixtureFile(const std::filesystem::path& path);
// Writes the server's own address, "http://" + the request's Host header, where `text` says "{{host}}", so
// a fixture can link to other routes of the same server whatever port it runs on.
void fillHostPlaceholder(std::string& text, const std::string& hostHeader);
// Lower-case hexadecimal MD5 of `text`.
std::string md5Hex(const std::string& text);
