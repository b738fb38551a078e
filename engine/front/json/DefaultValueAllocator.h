#pragma once
// The process-wide allocator of json::Value texts: malloc'd copies released with free.

#include "engine/front/json/ValueAllocator.h"

namespace json {

class DefaultValueAllocator : public ValueAllocator {
  public:
    ~DefaultValueAllocator() override = default;

    char* makeMemberName(const char* memberName) override;
    void releaseMemberName(char* memberName) override;
    char* duplicateStringValue(const char* value, int length = -1) override;
    void releaseStringValue(char* value) override;

    // The one instance, created on first use.
    static ValueAllocator* instance();
};

}  // namespace json
