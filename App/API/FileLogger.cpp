#include "App/API/FileLogger.h"

void FileLogger::logMessage(const DDLogMessage& message) {
    if (message.flag == DDLogFlagError || message.flag == DDLogFlagVerbose) {
        DDFileLogger::logMessage(message);
    }
}
