#pragma once
// The reminder of reserved programmes, one per process: keeps one one-shot timer on the main run loop
// armed one minute before the earliest reservation not yet reminded (at least 10 s ahead), marks it
// reminded when it fires and shows the reminder banner over the screen on top; a tap on the banner opens
// the programme in the live movie page. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "App/API/Models/QVLiveItem.h"

class Timer;
class UIViewController;
class QVLiveStreamController;

class QVOrderController : public std::enable_shared_from_this<QVOrderController> {
  public:
    static constexpr double kLeadSeconds = 60;
    static constexpr double kMinimumDelay = 10;

    // Made on first use, which arms the timer.
    static std::shared_ptr<QVOrderController> shared();
    // Whether the instance exists yet.
    static bool isCreated();
    // Drops the instance and its timer (between tests).
    static void resetShared();
    // The wall clock the delays are measured on, in seconds since 1970; the device's clock unless a test
    // sets another.
    static void setClock(std::function<double()> clock);
    static double now();

    ~QVOrderController();

    std::shared_ptr<Timer> remindTimer;
    std::shared_ptr<QVLiveItem> remindItem;
    std::shared_ptr<QVLiveStreamController> streamController;
    std::shared_ptr<QVLiveItem> playItem;

    // The earliest reservation not yet reminded, by beginTime text.
    std::shared_ptr<QVLiveItem> nextRemindItem() const;
    // Arms the timer for the item, or only disarms it for none.
    void scheduleRemind(const std::shared_ptr<QVLiveItem>& item);
    // Every reservation, by beginTime text.
    std::vector<std::shared_ptr<QVLiveItem>> allOrderItems() const;
    // Deletes the reservations of the items, sets their status to 1, saves and re-arms.
    void cancelOrders(const std::vector<std::shared_ptr<QVLiveItem>>& items);
    // Stores a reservation of the item (none more when its id is already stored), sets its status to 6 and
    // re-arms; false when the store cannot be written (the item is then left as it was).
    bool reserve(const std::shared_ptr<QVLiveItem>& item);
    // The timer's action.
    void remind();
    // Opens `item` from `controller`; a live movie page exits first and the item opens from the screen that
    // presented it.
    void playLiveRemindFrom(const std::shared_ptr<UIViewController>& controller,
                            const std::shared_ptr<QVLiveItem>& item);

  private:
    QVOrderController() = default;
    void start();
    void openProgramme(const std::shared_ptr<UIViewController>& controller,
                       const std::shared_ptr<QVLiveItem>& item);
    void showRemindBanner(const std::shared_ptr<UIViewController>& controller);
};
