#pragma once
// What a table asks of the object that owns its rows. Rows and cells must be answered; the rest has the
// phone's defaults. Operation names follow the phone's selectors (tableView:numberOfRowsInSection: ...).

#include <optional>
#include <string>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableViewCell.h"

class UITableView;

class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;

    virtual long numberOfSectionsInTableView(UITableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual long numberOfRowsInSection(UITableView& tableView, long section) = 0;
    virtual UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView,
                                                     const NSIndexPath& indexPath) = 0;
    // A plain header (or footer) label shows this title when the delegate gives no view.
    virtual std::optional<std::string> titleForHeaderInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual bool canEditRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    // The user confirmed a delete (or insert) of the row.
    virtual void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                                    const NSIndexPath& indexPath) {
        (void)tableView;
        (void)style;
        (void)indexPath;
    }
};
