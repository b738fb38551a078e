/*
 * Relays calls from the views to one page object and keeps no state of its own beyond a weak
 * pointer to it. Each call locks that pointer first, so a call that arrives after the page is gone
 * is dropped, or answered with a fixed value where the table needs a result. Calls without an
 * argument or with a single whole number mostly share two helpers; the others lock the pointer
 * themselves.
 */
#pragma once
// The play page's answers to its views' delegate calls (gesture view, episode pickers, function bar),
// passed on to the page while it lives. Kept apart so the page's class need not adopt every view protocol.

#include <cstdint>
#include <memory>

#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"

// A new relay can use with or withNumber when the page's method returns void and takes nothing or
// one long. Any other signature needs its own lock and null test.
class QVPlayerPageDelegates : public QVPlayerGestureViewDelegate,
                              public QVHalfsizeEpisoViewDelegate,
                              public QVFullsizePlayEpisoViewDelegate,
                              public QVDetailZongyiViewDelegate,
                              public QVFullsizeZongyiViewDelegate,
                              public QVBottomFunctionViewDelegate,
                              public UITableViewDataSource {
  public:
    explicit QVPlayerPageDelegates(const std::shared_ptr<QVPlayerViewController>& page) : page_(page) {}

    void hpanStart() override { with(&QVPlayerViewController::hpanStart); }
    // Sent on without withNumber, whose long parameter would cut off the fraction: a movement of
    // 0.4 would arrive as 0.
    void hpanWith(float x) override {
        if (auto page = page_.lock()) {
            page->hpanWith(x);
        }
    }
    void hpanEnd() override { with(&QVPlayerViewController::hpanEnd); }
    void rightVpanStart() override { with(&QVPlayerViewController::rightVpanStart); }
    void rightVpanWith(double dy) override {
        if (auto page = page_.lock()) {
            page->rightVpanWith(dy);
        }
    }
    void leftVpanWith(double dy) override {
        if (auto page = page_.lock()) {
            page->leftVpanWith(dy);
        }
    }
    void singleTap() override { with(&QVPlayerViewController::singleTap); }

    void halfEpisoChoose(long episode) override {
        withNumber(&QVPlayerViewController::halfEpisoChoose, episode);
    }
    void closeHalfEpisoView() override { with(&QVPlayerViewController::closeHalfEpisoView); }
    void episoHalfopenHeaderViewForSection(long section) override {
        withNumber(&QVPlayerViewController::episoHalfopenHeaderViewForSection, section);
    }
    void fullEpisoChoosen(long tag) override { withNumber(&QVPlayerViewController::fullEpisoChoosen, tag); }
    void episoFullopenHeaderViewForSection(long section) override {
        withNumber(&QVPlayerViewController::episoFullopenHeaderViewForSection, section);
    }
    void zongyiHalfEpisoChoose(std::int64_t issue) override {
        // The cast fits the number to the one signature withNumber accepts; where long has 64 bits
        // the value is unchanged.
        withNumber(&QVPlayerViewController::zongyiHalfEpisoChoose, static_cast<long>(issue));
    }
    void closeZongyiHalfEpisoView() override { with(&QVPlayerViewController::closeZongyiHalfEpisoView); }
    void zongyiHalfopenHeaderViewForSection(std::int64_t section) override {
        withNumber(&QVPlayerViewController::zongyiHalfopenHeaderViewForSection, static_cast<long>(section));
    }
    void zongyiFullEpisoChoose(std::int64_t issue) override {
        withNumber(&QVPlayerViewController::zongyiFullEpisoChoose, static_cast<long>(issue));
    }
    void zongyiFullopenHeaderViewForSection(std::int64_t section) override {
        withNumber(&QVPlayerViewController::zongyiFullopenHeaderViewForSection, static_cast<long>(section));
    }

    void halfPlayViewFunctionChoose(std::int64_t index) override {
        if (auto page = page_.lock()) {
            page->halfPlayViewFunctionChoose(index);
        }
    }

    long numberOfSectionsInTableView(UITableView&) override {
        auto page = page_.lock();
        // Without a page the table still hears of two sections, but numberOfRowsInSection then
        // answers 0 for both, so there are no cells to ask for.
        return page ? page->commentSectionCount() : 2;
    }
    long numberOfRowsInSection(UITableView&, long section) override {
        auto page = page_.lock();
        return page ? page->commentListRows(section) : 0;
    }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override {
        auto page = page_.lock();
        // The caller expects a cell object, so a plain one is returned instead of null.
        return page ? page->commentListCell(table, indexPath) : std::make_shared<UITableViewCell>();
    }

  private:
    void with(void (QVPlayerViewController::*op)()) {
        // The locked pointer is held until op returns, so the page cannot be destroyed in the
        // middle of its own method, even if that method drops the last other reference.
        if (auto page = page_.lock()) {
            ((*page).*op)();
        }
    }
    void withNumber(void (QVPlayerViewController::*op)(long), long number) {
        if (auto page = page_.lock()) {
            ((*page).*op)(number);
        }
    }
    // Weak, so that this object does not prolong the page's life.
    std::weak_ptr<QVPlayerViewController> page_;
};
