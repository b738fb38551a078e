#pragma once
// What a table tells and asks its delegate besides the scroll calls: row, header and footer heights
// (no answer: the table's own settings), header and footer views, display, highlight, selection and
// editing. Every operation is optional and defaults to the phone's behaviour.

#include <optional>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

class UITableView;

class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    // Heights; UITableViewAutomaticDimension asks the table to measure.
    virtual std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                          const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> estimatedHeightForRowAtIndexPath(UITableView& tableView,
                                                                   const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooterInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual UIViewPtr viewForFooterInSection(UITableView& tableView, long section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }

    virtual void willDisplayCell(UITableView& tableView, UITableViewCell& cell,
                                 const NSIndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    virtual bool shouldHighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    virtual void didHighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didUnhighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView,
                                                                      const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return UITableViewCellEditingStyle::Delete;
    }
};
