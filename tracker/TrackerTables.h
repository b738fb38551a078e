#pragma once
// The tracker's code-to-name tables and its reserved-name checks. A code outside a table gives "".

#include <map>
#include <string>

namespace orlis {

std::string propertyKeyName(int code);
bool isReservedKey(const std::string& key);
// Adds a record property, first value of a key kept; a reserved key is kept as "ERR:" and the key.
void addRecordProp(std::map<std::string, std::string>& props, const std::string& key,
                   const std::string& value);
// Adds a record property named by the property-key table.
void addRecordPropCode(std::map<std::string, std::string>& props, int code, const std::string& value);
std::string appName(int code);
bool isReservedAppName(const std::string& name);
std::string componentName(int code);
bool isReservedComponentName(const std::string& name);
std::string appStoreName(int code);
std::string networkModelName(int code);
std::string bitStreamName(int code);
std::string playTypeName(int code);
std::string userTypeName(int code);
std::string startTypeName(int code);
std::string operationName(int code);
std::string bufferCauseName(int code);
std::string failureCodeName(int code);
std::string playModeName(int code);
std::string eventIdName(int code);
std::string resultName(int code);
std::string osTypeName(int code);

}  // namespace orlis
