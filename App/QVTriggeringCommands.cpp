#include "App/QVTriggeringCommands.h"

void QVTriggeringCommands::add(const std::shared_ptr<BaseCommand>& command) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_.push_back(command);
}

void QVTriggeringCommands::performSelectorAndClear(const Selector& selector) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::shared_ptr<BaseCommand>> snapshot = commands_;
    for (const auto& command : snapshot) {
        if (command && selector) {
            selector(*command);
        }
    }
    commands_.clear();
}

std::vector<std::shared_ptr<BaseCommand>> QVTriggeringCommands::commands() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return commands_;
}

void QVTriggeringCommands::setCommands(std::vector<std::shared_ptr<BaseCommand>> commands) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_ = std::move(commands);
}
