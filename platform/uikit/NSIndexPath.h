#pragma once
// The position of a row (table) or item (collection) within its section; ordered by section, then row.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

class NSIndexPath {
  public:
    constexpr NSIndexPath() = default;
    constexpr NSIndexPath(long section, long row) : section_(section), row_(row) {}

    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    static NSIndexPath indexPathForItem(long item, long section) { return {section, item}; }

    long section() const { return section_; }
    long row() const { return row_; }
    long item() const { return row_; }

    auto operator<=>(const NSIndexPath&) const = default;
    bool operator==(const NSIndexPath&) const = default;

    // "{section, row}", for messages and test output.
    std::string description() const;

  private:
    long section_ = 0;
    long row_ = 0;
};

template <>
struct std::hash<NSIndexPath> {
    std::size_t operator()(const NSIndexPath& path) const noexcept {
        return std::hash<long>()(path.section()) * 31 + std::hash<long>()(path.row());
    }
};
