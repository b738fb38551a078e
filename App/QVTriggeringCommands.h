#pragma once
// The commands that led to a screen being shown, kept until the screen answers them all at once. Both
// operations hold one recursive lock for their whole run, so a command added while the answer is being
// sent (on the same thread) waits for no one and is dropped by the clearing at the end.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "App/API/BaseCommand.h"

class QVTriggeringCommands {
  public:
    // The message sent to each kept command.
    using Selector = std::function<void(BaseCommand& command)>;

    void add(const std::shared_ptr<BaseCommand>& command);
    // Sends `selector` to every command kept when the call began, in the order added, then forgets them all.
    void performSelectorAndClear(const Selector& selector);

    std::vector<std::shared_ptr<BaseCommand>> commands() const;
    void setCommands(std::vector<std::shared_ptr<BaseCommand>> commands);

  private:
    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<BaseCommand>> commands_;
};
