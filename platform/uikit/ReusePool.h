#pragma once
// The views a scrolling list or grid keeps for reuse: per reuse identifier, the views that went out of
// sight and the factory registered for making new ones.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

template <class View>
class ReusePool {
  public:
    using Factory = std::function<std::shared_ptr<View>(const std::string& reuseIdentifier)>;

    void registerFactory(const std::string& reuseIdentifier, Factory factory) {
        factories_[reuseIdentifier] = std::move(factory);
    }

    // A kept view, reset for its next use; else a new one from the registered factory; else null.
    std::shared_ptr<View> dequeue(const std::string& reuseIdentifier) {
        auto kept = pool_.find(reuseIdentifier);
        if (kept != pool_.end() && !kept->second.empty()) {
            auto view = kept->second.back();
            kept->second.pop_back();
            view->prepareForReuse();
            return view;
        }
        auto factory = factories_.find(reuseIdentifier);
        if (factory != factories_.end() && factory->second) {
            return factory->second(reuseIdentifier);
        }
        return nullptr;
    }

    // Takes the view off screen and keeps it, when it has a reuse identifier to be found by.
    void enqueue(const std::shared_ptr<View>& view) {
        if (!view) {
            return;
        }
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) {
            pool_[view->reuseIdentifier()].push_back(view);
        }
    }

  private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<View>>> pool_;
};
