/*
 * Computes the frames of all headers, items and footers in one pass, then answers queries from the
 * stored result. Preparation walks the sections with a running position along the scrolling
 * direction, breaks items into lines and spreads each line over the available width or height. The
 * query methods read only what the last preparation stored, so it has to run before them. They
 * hand out copies, which keeps the stored attributes from being changed by callers.
 */
#include "platform/uikit/UICollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewDelegateFlowLayout.h"

namespace {
// Rounding slack when deciding whether one more item fits on a line.
constexpr double kFitTolerance = 1e-6;

// One axis pair: "main" is the scrolling direction (lines follow each other along it), "cross" runs along
// a line.
struct Axes {
    bool vertical;
    // Turns main and cross values into x and y. With main 50, cross 10, main length 40 and cross
    // length 90, vertical scrolling gives (10, 50, 90, 40) and horizontal gives (50, 10, 40, 90).
    CGRect rect(double main, double cross, double mainLength, double crossLength) const {
        return vertical ? CGRectMake(cross, main, crossLength, mainLength)
                        : CGRectMake(main, cross, mainLength, crossLength);
    }
    double mainOf(const CGSize& size) const { return vertical ? size.height : size.width; }
    double crossOf(const CGSize& size) const { return vertical ? size.width : size.height; }
};
}  // namespace

void UICollectionViewFlowLayout::prepareLayout() {
    // Old results go first, so a layout without a view answers as empty and not with stale frames.
    sections_.clear();
    contentSize_ = {};
    auto view = collectionView();
    if (!view) {
        return;
    }
    // Null when there is no delegate or it does not implement the flow questions; the layout's own
    // properties then apply throughout.
    auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate.lock());
    Axes axes{scrollDirection == UICollectionViewScrollDirection::Vertical};
    CGSize viewSize = view->bounds().size;
    UIEdgeInsets contentInset = view->contentInset();
    // Content insets across the scrolling direction are taken off, so lines fit the area left
    // between them.
    double crossExtent = axes.vertical ? viewSize.width - contentInset.left - contentInset.right
                                       : viewSize.height - contentInset.top - contentInset.bottom;
    preparedFor_ = viewSize;

    double main = 0;
    long sectionCount = view->numberOfSections();
    for (long section = 0; section < sectionCount; ++section) {
        Section placed;
        UIEdgeInsets inset = sectionInset;
        double lineSpacing = minimumLineSpacing;
        double interitemSpacing = minimumInteritemSpacing;
        CGSize header = headerReferenceSize;
        CGSize footer = footerReferenceSize;
        if (flowDelegate) {
            inset = flowDelegate->insetForSectionAtIndex(*view, *this, section).value_or(inset);
            lineSpacing = flowDelegate->minimumLineSpacingForSectionAtIndex(*view, *this, section)
                              .value_or(lineSpacing);
            interitemSpacing = flowDelegate->minimumInteritemSpacingForSectionAtIndex(*view, *this, section)
                                   .value_or(interitemSpacing);
            header = flowDelegate->referenceSizeForHeaderInSection(*view, *this, section).value_or(header);
            footer = flowDelegate->referenceSizeForFooterInSection(*view, *this, section).value_or(footer);
        }
        double insetMainBefore = axes.vertical ? inset.top : inset.left;
        double insetMainAfter = axes.vertical ? inset.bottom : inset.right;
        double insetCrossBefore = axes.vertical ? inset.left : inset.top;
        double insetCrossAfter = axes.vertical ? inset.right : inset.bottom;

        // A header of zero length gets no attributes at all, so no view is requested for it.
        if (axes.mainOf(header) > 0) {
            placed.header = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, NSIndexPath(section, 0));
            // Headers start at cross 0 and ignore the section inset, which applies to the items
            // only.
            placed.header->frame = axes.rect(main, 0, axes.mainOf(header), crossExtent);
            main += axes.mainOf(header);
        }
        main += insetMainBefore;

        // A section with no items skips the line loop but still takes up its header, insets and
        // footer.
        long itemCount = view->numberOfItemsInSection(section);
        std::vector<CGSize> sizes;
        for (long item = 0; item < itemCount; ++item) {
            CGSize size = itemSize;
            if (flowDelegate) {
                size = flowDelegate->sizeForItemAtIndexPath(*view, *this, NSIndexPath(section, item))
                           .value_or(size);
            }
            sizes.push_back(size);
        }
        double available = crossExtent - insetCrossBefore - insetCrossAfter;
        long first = 0;
        bool firstLine = true;
        while (first < itemCount) {
            long end = first;
            double used = 0;
            double lineLength = 0;
            while (end < itemCount) {
                double length = axes.crossOf(sizes[end]);
                double needed = end == first ? length : used + interitemSpacing + length;
                // The first item is accepted whatever its length, so an oversized item gets its
                // own line and the outer loop always advances. With 300 available, items of 90 and
                // spacing 10, the needed length runs 90, 190, 290, 390, so the fourth item starts
                // a new line.
                if (end > first && needed > available + kFitTolerance) {
                    break;
                }
                used = needed;
                lineLength = std::max(lineLength, axes.mainOf(sizes[end]));
                ++end;
            }
            // Spacing goes only between lines: three lines add it twice.
            if (!firstLine) {
                main += lineSpacing;
            }
            firstLine = false;
            long count = end - first;
            double itemsLength = used - interitemSpacing * static_cast<double>(count - 1);
            // Leftover room is shared between the items, so the first and last touch the insets.
            // Three items of 90 in 300 leave 30, a gap of 15; with an inset of 10 they start at
            // 10, 115 and 220.
            double gap = count > 1 ? (available - itemsLength) / static_cast<double>(count - 1) : 0;
            // A lone item is centred. The lower bound of zero keeps one longer than the line at
            // the inset instead of shifting it before it.
            double cross = insetCrossBefore + (count == 1 ? std::max(0.0, (available - itemsLength) / 2) : 0);
            for (long item = first; item < end; ++item) {
                auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
                    NSIndexPath(section, item));
                double itemMain = axes.mainOf(sizes[item]);
                // Shorter items are centred within the line: one of 40 in a line of 60 is moved by
                // 10.
                attributes->frame =
                    axes.rect(main + (lineLength - itemMain) / 2, cross, itemMain, axes.crossOf(sizes[item]));
                placed.items.push_back(attributes);
                cross += axes.crossOf(sizes[item]) + gap;
            }
            main += lineLength;
            first = end;
        }
        main += insetMainAfter;

        if (axes.mainOf(footer) > 0) {
            placed.footer = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionFooter, NSIndexPath(section, 0));
            placed.footer->frame = axes.rect(main, 0, axes.mainOf(footer), crossExtent);
            main += axes.mainOf(footer);
        }
        sections_.push_back(std::move(placed));
    }
    contentSize_ = axes.vertical ? CGSizeMake(crossExtent, main) : CGSizeMake(main, crossExtent);
}

std::vector<UICollectionViewLayoutAttributesPtr>
UICollectionViewFlowLayout::layoutAttributesForElementsInRect(const CGRect& rect) {
    std::vector<UICollectionViewLayoutAttributesPtr> found;
    // Absent headers and footers are null and skipped here. Every stored element is tested, so the
    // cost grows with the whole collection, not with the rectangle.
    auto take = [&](const UICollectionViewLayoutAttributesPtr& attributes) {
        if (attributes && CGRectIntersectsRect(attributes->frame, rect)) {
            found.push_back(attributes->copy());
        }
    };
    for (const auto& section : sections_) {
        take(section.header);
        for (const auto& item : section.items) {
            take(item);
        }
        take(section.footer);
    }
    return found;
}

UICollectionViewLayoutAttributesPtr UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    // An index path outside the last prepared sections or items yields null, so callers have to
    // check the result.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sections_.size())) {
        return nullptr;
    }
    const auto& items = sections_[indexPath.section()].items;
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<long>(items.size())) {
        return nullptr;
    }
    return items[indexPath.item()]->copy();
}

UICollectionViewLayoutAttributesPtr UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sections_.size())) {
        return nullptr;
    }
    const auto& section = sections_[indexPath.section()];
    // The item part of the index path is ignored, as a section has at most one header and one
    // footer. Other kinds give null. The conditional yields a temporary pointer, which the const
    // reference keeps alive until the return.
    const auto& attributes = kind == UICollectionElementKindSectionHeader   ? section.header
                             : kind == UICollectionElementKindSectionFooter ? section.footer
                                                                            : nullptr;
    return attributes ? attributes->copy() : nullptr;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
    // Compares size only, so scrolling, which moves just the origin of the bounds, keeps the
    // prepared frames.
    return newBounds.size != preparedFor_;
}
