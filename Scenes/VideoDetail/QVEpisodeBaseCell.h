#pragma once
// One row of an episode grid: a fixed number of equal buttons, made once and relabelled on reuse, with
// grid lines of `episodeGridLineWidth()` device pixels around the buttons in use, stroked by the row.
// Rows are made through create(), which lets the subclass make its buttons.

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "Scenes/VideoDetail/QVEpisodeBaseButton.h"
#include "platform/uikit/UITableViewCell.h"

// Width of the grid lines in device pixels.
double episodeGridLineWidth();
// That width in points on the main screen.
double episodeGridLineWidthInPoints();

class QVEpisodeBaseCell : public UITableViewCell {
  public:
    template <class Cell>
    static std::shared_ptr<Cell> create(long itemPerRow, bool isFirst, const std::string& reuseIdentifier) {
        auto cell = std::make_shared<Cell>(itemPerRow, isFirst, reuseIdentifier);
        cell->commonInit();
        return cell;
    }

    QVEpisodeBaseCell(long itemPerRow, bool isFirst, const std::string& reuseIdentifier);
    std::string className() const override { return "QVEpisodeBaseCell"; }

    long itemPerRow() const { return itemPerRow_; }
    bool bIsFirstCell() const { return bIsFirstCell_; }
    long useItemNum() const { return useItemNum_; }
    // Buttons 0 to n-1 are shown, the others hidden; the row is redrawn.
    void setUseItemNum(long n);
    UIColorPtr lineColor;
    std::optional<std::vector<QVEpisodeBaseButtonPtr>> buttonArray;

    // Item i goes to button i while both exist; buttons beyond the items keep what they showed.
    void setupButtons(const std::vector<nlohmann::json>& items);
    // Places the buttons in the grid's cells; the frames take effect from the main queue.
    virtual void arrageButtons();
    virtual std::vector<QVEpisodeBaseButtonPtr> generateButtons();
    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;

    // The size of a row whose buttons are `itemSize`.
    static CGSize getCellSizeWithItemSize(CGSize itemSize, long itemPerRow, bool isFirst);

    // Runs once, from create(): takes the subclass's buttons and sets the shared looks.
    virtual void commonInit();

  protected:
    // `itemPerRow` new buttons of a subclass's own kind, with a zero frame.
    template <class Button>
    std::vector<QVEpisodeBaseButtonPtr> makeButtons() const {
        std::vector<QVEpisodeBaseButtonPtr> buttons;
        for (long i = 0; i < itemPerRow_; ++i) {
            buttons.push_back(std::make_shared<Button>(CGRectZero));
        }
        return buttons;
    }

  private:
    long itemPerRow_;
    long useItemNum_;
    bool bIsFirstCell_;
};
