#pragma once
// Settings shared by the tasks of one session.

#include <string>

struct URLSessionConfiguration {
    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }
    // A session whose transfers belong to the app as a whole, named so the system can tell them apart.
    static URLSessionConfiguration backgroundSessionConfigurationWithIdentifier(std::string identifier) {
        URLSessionConfiguration configuration;
        configuration.identifier = std::move(identifier);
        return configuration;
    }

    // Empty for an ordinary session.
    std::string identifier;
    // False: while the device is on the cellular network, a task fails at `resume` with the data-not-allowed
    // error (-1020) instead of going out.
    bool allowsCellularAccess = true;

    // Seconds without data after which a task fails as timed out, unless its request sets its own.
    double timeoutIntervalForRequest = 60;
};
