// Layout passes on large trees: the solver kept per tree and updated with what changed, against a full
// re-solve of the same tree (a fresh solver given every constraint), in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/NSLayoutConstraint.h"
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

}  // namespace

int main() {
    RunLoop::main().setManualClock(true);
    grid();
    nested();
    return 0;
}
