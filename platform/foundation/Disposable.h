#pragma once
// Something that can be stopped once: an observation, a subscription, a timer. Disposing twice does
// nothing more; dropping the last reference does not dispose (keep it, or put it in a compound one).

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Disposable {
  public:
    explicit Disposable(std::function<void()> action = {}) : action_(std::move(action)) {}
    virtual ~Disposable() = default;
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;

    virtual void dispose();
    bool isDisposed() const;

  protected:
    mutable std::mutex mutex_;
    bool disposed_ = false;

  private:
    std::function<void()> action_;
};

// Several disposables stopped together (a screen's observations, say). One added after the compound was
// disposed is disposed at once.
class CompoundDisposable : public Disposable {
  public:
    void addDisposable(const std::shared_ptr<Disposable>& disposable);
    void dispose() override;

  private:
    std::vector<std::shared_ptr<Disposable>> members_;
};

using DisposablePtr = std::shared_ptr<Disposable>;
