#pragma once
// The interface through which json::Value copies and releases the texts it owns (strings, member
// names), so every owned text of the engine's JSON values goes through one allocator.

namespace json {

class ValueAllocator {
  public:
    virtual ~ValueAllocator() = default;

    virtual char* makeMemberName(const char* memberName) = 0;
    virtual void releaseMemberName(char* memberName) = 0;
    // A fresh zero-terminated copy of `length` bytes of `value`; `length` -1 means strlen(value).
    virtual char* duplicateStringValue(const char* value, int length = -1) = 0;
    virtual void releaseStringValue(char* value) = 0;
};

}  // namespace json
