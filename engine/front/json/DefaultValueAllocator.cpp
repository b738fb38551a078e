/*
 * Copies member names and string values into malloc'd, NUL-terminated buffers, which the release
 * calls give back to free. Names go through duplicateStringValue too, measured by their NUL.
 */
#include "engine/front/json/DefaultValueAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace json {

char* DefaultValueAllocator::makeMemberName(const char* memberName) {
    return duplicateStringValue(memberName, -1);
}

void DefaultValueAllocator::releaseMemberName(char* memberName) {
    std::free(memberName);
}

char* DefaultValueAllocator::duplicateStringValue(const char* value, int length) {
    size_t size = length < 0 ? std::strlen(value) : static_cast<size_t>(length);
    char* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    // A length of 0 leaves value untouched, so it may be null then; the copy is an empty string.
    if (size > 0) {
        std::memcpy(copy, value, size);
    }
    copy[size] = '\0';
    return copy;
}

void DefaultValueAllocator::releaseStringValue(char* value) {
    std::free(value);
}

ValueAllocator* DefaultValueAllocator::instance() {
    static DefaultValueAllocator allocator;
    return &allocator;
}

}  // namespace json
