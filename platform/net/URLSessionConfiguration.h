#pragma once
// Settings shared by the tasks of one session.

struct URLSessionConfiguration {
    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }

    // Seconds without data after which a task fails as timed out, unless its request sets its own.
    double timeoutIntervalForRequest = 60;
};
