#pragma once
// Sets up the application's default logger once at launch, and lets code outside the main application
// layer log into it by level with its own function, file and line.

#include <functional>
#include <optional>
#include <string>

class QVLogger {
  public:
    static constexpr const char* kLogFileName = "Tovika.log";

    // Info and above to the console, error and above also to "Tovika.log" in the Library folder.
    static void setup();

    using Message = std::function<std::optional<std::string>()>;
    static void info(const Message& message, const std::string& function, const std::string& file, int line);
    static void warning(const Message& message, const std::string& function, const std::string& file,
                        int line);
    static void error(const Message& message, const std::string& function, const std::string& file, int line);
};
