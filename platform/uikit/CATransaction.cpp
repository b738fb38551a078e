#include "platform/uikit/CATransaction.h"

#include <memory>
#include <vector>

namespace {
struct Group {
    std::function<void()> completion;
    int pending = 0;
    bool committed = false;
    bool done = false;
};

std::vector<std::shared_ptr<Group>>& openGroups() {
    static std::vector<std::shared_ptr<Group>> groups;
    return groups;
}

void finishIfDone(const std::shared_ptr<Group>& group) {
    if (group->done || !group->committed || group->pending > 0) {
        return;
    }
    group->done = true;
    if (auto completion = std::move(group->completion)) {
        completion();
    }
}
}  // namespace

void CATransaction::begin() {
    openGroups().push_back(std::make_shared<Group>());
}

void CATransaction::commit() {
    if (openGroups().empty()) {
        return;
    }
    auto group = openGroups().back();
    openGroups().pop_back();
    group->committed = true;
    finishIfDone(group);
}

void CATransaction::setCompletionBlock(std::function<void()> completion) {
    if (!openGroups().empty()) {
        openGroups().back()->completion = std::move(completion);
    }
}

std::function<void()> CATransaction::enlist() {
    if (openGroups().empty()) {
        return {};
    }
    std::vector<std::shared_ptr<Group>> groups = openGroups();
    for (const auto& group : groups) {
        ++group->pending;
    }
    // Inner transactions end before the ones around them.
    return [groups] {
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            --(*it)->pending;
            finishIfDone(*it);
        }
    };
}
