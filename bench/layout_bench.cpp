// Layout passes on large trees: the solver kept per tree and updated with what changed, against a full
// re-solve of the same tree (a fresh solver given every constraint), in the same run. The block of
// buttons is run at three sizes, so the growth with the number of views shows.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/LayoutSystem.h"

namespace {

using A = NSLayoutAttribute;
using R = NSLayoutRelation;

NSLayoutConstraintPtr pin(const UIViewPtr& view, A attribute, const UIViewPtr& other, A otherAttribute,
                          double constant) {
    auto constraint =
        NSLayoutConstraint::constraintWithItem(view, attribute, R::Equal, other, otherAttribute, 1, constant);
    view->addConstraint(constraint);
    return constraint;
}

NSLayoutConstraintPtr fix(const UIViewPtr& view, A attribute, double constant) {
    return pin(view, attribute, nullptr, A::NotAnAttribute, constant);
}

// Milliseconds of the fastest of `runs` runs of `work`, `prepare` run untimed before each.
double fastest(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

double fullResolve(const UIViewPtr& root) {
    return fastest(
        3, [] {},
        [&] {
            LayoutSystem fresh;
            fresh.update(*root, root->frame().size, UILayoutPriorityRequired, UILayoutPriorityRequired);
            fresh.apply();
        });
}

void report(const char* name, double ours, double peer) {
    std::printf("%-44s %9.3f ms   full re-solve %9.3f ms   ratio %7.1fx\n", name, ours, peer, peer / ours);
}

// 500 cells in rows of 20, each placed after its left and upper neighbours.
void grid() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    std::vector<UIViewPtr> cells;
    NSLayoutConstraintPtr firstWidth;
    for (int i = 0; i < 500; ++i) {
        auto cell = std::make_shared<UIView>();
        cell->translatesAutoresizingMaskIntoConstraints = false;
        root->addSubview(cell);
        int column = i % 20;
        int row = i / 20;
        if (column == 0) {
            pin(cell, A::Left, root, A::Left, 2);
        } else {
            pin(cell, A::Left, cells[i - 1], A::Right, 2);
        }
        if (row == 0) {
            pin(cell, A::Top, root, A::Top, 2);
        } else {
            pin(cell, A::Top, cells[i - 20], A::Bottom, 2);
        }
        if (i == 0) {
            firstWidth = fix(cell, A::Width, 15);
            fix(cell, A::Height, 20);
        } else {
            pin(cell, A::Width, cells[0], A::Width, 0);
            pin(cell, A::Height, cells[0], A::Height, 0);
        }
        cells.push_back(cell);
    }
    double first = fastest(
        1, [] {}, [&] { root->layoutIfNeeded(); });
    double constant = 15;
    double relayout = fastest(
        20, [&] { firstWidth->setConstant(constant = constant == 15 ? 16 : 15); },
        [&] { root->layoutIfNeeded(); });
    if (cells.back()->frame().size.width != constant) {
        std::printf("grid: unexpected width %g\n", cells.back()->frame().size.width);
    }
    double full = fullResolve(root);
    report("grid of 500, first layout", first, full);
    report("grid of 500, relayout after one constant", relayout, full);
}

// 500 views each inside the previous one, a point lower and shorter.
void nested() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    UIViewPtr parent = root;
    NSLayoutConstraintPtr firstTop;
    UIViewPtr innermost;
    for (int i = 0; i < 500; ++i) {
        auto view = std::make_shared<UIView>();
        view->translatesAutoresizingMaskIntoConstraints = false;
        parent->addSubview(view);
        pin(view, A::Left, parent, A::Left, 0);
        auto top = pin(view, A::Top, parent, A::Top, 1);
        pin(view, A::Width, parent, A::Width, 0);
        pin(view, A::Height, parent, A::Height, -1);
        if (!firstTop) {
            firstTop = top;
        }
        parent = innermost = view;
    }
    double first = fastest(
        1, [] {}, [&] { root->layoutIfNeeded(); });
    double constant = 1;
    double relayout = fastest(
        20, [&] { firstTop->setConstant(constant = constant == 1 ? 2 : 1); },
        [&] { root->layoutIfNeeded(); });
    if (innermost->frame().size.height != 667 - 500) {
        std::printf("nested: unexpected height %g\n", innermost->frame().size.height);
    }
    double full = fullResolve(root);
    report("nested 500, first layout", first, full);
    report("nested 500, relayout after one constant", relayout, full);
}

// A block of n buttons in rows of two, as the hot words of the search page: the block and its content area
// are placed by constraints, the buttons by their frames. The change moves the content area down a point.
void buttonRows(int n) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    double rows = (n + 1) / 2;
    auto block = std::make_shared<UIView>(CGRectMake(10, 0, 355, rows * 32 + 45));
    root->addSubview(block);
    auto header = std::make_shared<UIView>();
    header->translatesAutoresizingMaskIntoConstraints = false;
    block->addSubview(header);
    pin(header, A::Top, block, A::Top, 15);
    pin(header, A::Left, block, A::Left, 0);
    fix(header, A::Width, 60);
    auto headerHeight = fix(header, A::Height, 30);
    auto content = std::make_shared<UIView>();
    content->translatesAutoresizingMaskIntoConstraints = false;
    block->addSubview(content);
    pin(content, A::Top, header, A::Bottom, 0);
    pin(content, A::Left, block, A::Left, 0);
    pin(content, A::Width, block, A::Width, 0);
    fix(content, A::Height, rows * 32);
    UIViewPtr last;
    for (int i = 0; i < n; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("word " + std::to_string(i), UIControlStateNormal);
        button->setFrame(CGRectMake((i % 2) * 177.0, (i / 2) * 32.0, 177.5, 32));
        content->addSubview(button);
        last = button;
    }
    double first = fastest(
        1, [] {}, [&] { root->layoutIfNeeded(); });
    double height = 30;
    double change = fastest(
        5, [&] { headerHeight->setConstant(height = height == 30 ? 31 : 30); },
        [&] { root->layoutIfNeeded(); });
    if (content->frame().origin.y != 15 + height || last->frame().origin.y != ((n - 1) / 2) * 32.0) {
        std::printf("button rows: unexpected content top %g\n", content->frame().origin.y);
    }
    double unchanged = fastest(
        5, [] {}, [&] { root->layoutIfNeeded(); });
    double full = fullResolve(root);
    char name[64];
    std::snprintf(name, sizeof name, "%d buttons in rows, first layout", n);
    report(name, first, full);
    std::snprintf(name, sizeof name, "%d buttons in rows, one change", n);
    report(name, change, full);
    std::snprintf(name, sizeof name, "%d buttons in rows, unchanged", n);
    report(name, unchanged, full);
}

}  // namespace

int main() {
    RunLoop::main().setManualClock(true);
    grid();
    nested();
    for (int n : {500, 2000, 8000}) {
        buttonRows(n);
    }
    return 0;
}
