#include "platform/uikit/layout/Solver.h"

#include <gtest/gtest.h>

using namespace layout;

namespace {

Constraint eq(const Expression& a, const Expression& b, double s = strength::required) {
    return Constraint(a, Relation::Equal, b, s);
}
Constraint ge(const Expression& a, const Expression& b, double s = strength::required) {
    return Constraint(a, Relation::GreaterOrEqual, b, s);
}
Constraint le(const Expression& a, const Expression& b, double s = strength::required) {
    return Constraint(a, Relation::LessOrEqual, b, s);
}

// One box inside a 375-wide, 667-high container: left, top, width, height.
struct Box {
    Variable left{"left"}, top{"top"}, width{"width"}, height{"height"};
    Expression right() const { return left + width; }
    Expression bottom() const { return top + height; }
    Expression centerX() const { return left + 0.5 * width; }
};

}  // namespace

TEST(Solver, EdgesWithInsets) {
    Solver solver;
    Box b;
    solver.addConstraint(eq(b.left, 10.0));
    solver.addConstraint(eq(b.right(), Expression(375.0) - 10.0));
    solver.addConstraint(eq(b.top, 20.0));
    solver.addConstraint(eq(b.bottom(), 667.0));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(b.width.value(), 355);
    EXPECT_DOUBLE_EQ(b.height.value(), 647);
}

TEST(Solver, CentringAndAspectRatio) {
    Solver solver;
    Box b;
    solver.addConstraint(eq(b.width, 300.0));
    solver.addConstraint(eq(b.height, b.width * 0.5625));
    solver.addConstraint(eq(b.centerX(), 187.5));
    solver.addConstraint(eq(b.top, 0.0));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(b.height.value(), 168.75);
    EXPECT_DOUBLE_EQ(b.left.value(), 37.5);
}

TEST(Solver, HigherPriorityWinsBetweenConflictingPreferences) {
    Solver solver;
    Box b;
    solver.addConstraint(eq(b.width, 100.0, 250));
    solver.addConstraint(eq(b.width, 200.0, 750));
    solver.updateVariables();
    EXPECT_NEAR(b.width.value(), 200, 1e-6);
}

TEST(Solver, InequalityClampsAPreference) {
    Solver solver;
    Box b;
    solver.addConstraint(le(b.width, 150.0));
    solver.addConstraint(ge(b.width, 40.0));
    solver.addConstraint(eq(b.width, 500.0, strength::strong));
    solver.updateVariables();
    EXPECT_NEAR(b.width.value(), 150, 1e-6);

    solver.addConstraint(eq(b.height, 0.0, strength::weak));
    solver.addConstraint(ge(b.height, b.width * 0.5));
    solver.updateVariables();
    EXPECT_NEAR(b.height.value(), 75, 1e-6);
}

TEST(Solver, UnsatisfiableRequiredSetIsRefusedAndLeavesTheRestIntact) {
    Solver solver;
    Box b;
    solver.addConstraint(eq(b.width, 100.0));
    Constraint conflicting = eq(b.width, 120.0);
    EXPECT_THROW(solver.addConstraint(conflicting), UnsatisfiableConstraint);
    EXPECT_FALSE(solver.hasConstraint(conflicting));
    solver.addConstraint(ge(b.height, b.width));
    solver.updateVariables();
    EXPECT_NEAR(b.width.value(), 100, 1e-6);
    EXPECT_GE(b.height.value(), 100 - 1e-6);
}

TEST(Solver, RemovingAConstraintReleasesTheVariable) {
    Solver solver;
    Box b;
    Constraint fixed = eq(b.width, 80.0);
    solver.addConstraint(fixed);
    solver.addConstraint(eq(b.width, 30.0, strength::weak));
    solver.updateVariables();
    EXPECT_NEAR(b.width.value(), 80, 1e-6);
    solver.removeConstraint(fixed);
    solver.updateVariables();
    EXPECT_NEAR(b.width.value(), 30, 1e-6);
    EXPECT_THROW(solver.removeConstraint(fixed), std::invalid_argument);
}

TEST(Solver, EditVariableFollowsSuggestionsWithinBounds) {
    Solver solver;
    Box b;
    solver.addConstraint(ge(b.left, 0.0));
    solver.addConstraint(le(b.right(), 375.0));
    solver.addConstraint(eq(b.width, 100.0));
    solver.addEditVariable(b.left, strength::strong);
    for (auto [suggested, expected] : {std::pair{50.0, 50.0}, {-20.0, 0.0}, {400.0, 275.0}, {120.0, 120.0}}) {
        solver.suggestValue(b.left, suggested);
        solver.updateVariables();
        EXPECT_NEAR(b.left.value(), expected, 1e-6) << "suggested " << suggested;
    }
}

TEST(Solver, RequiredInequalityRefusedThroughTheArtificialPathLeavesNoTrace) {
    Solver solver;
    Variable x("x"), y("y");
    solver.addConstraint(eq(x + y, 10.0));
    solver.addConstraint(ge(x, 0.0));
    solver.addConstraint(ge(y, 0.0));
    solver.updateVariables();
    double x0 = x.value();
    double y0 = y.value();

    Constraint tooFar = ge(x, 20.0);
    EXPECT_THROW(solver.addConstraint(tooFar), UnsatisfiableConstraint);
    EXPECT_FALSE(solver.hasConstraint(tooFar));
    solver.updateVariables();
    EXPECT_NEAR(x.value(), x0, 1e-9);
    EXPECT_NEAR(y.value(), y0, 1e-9);
    EXPECT_GE(y.value(), -1e-9);

    // The rest still behaves as if the refused constraint had never been offered.
    solver.addConstraint(eq(x, 3.0, strength::weak));
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 3, 1e-9);
    EXPECT_NEAR(y.value(), 7, 1e-9);
    EXPECT_THROW(solver.addConstraint(le(y, -1.0)), UnsatisfiableConstraint);
    solver.updateVariables();
    EXPECT_NEAR(y.value(), 7, 1e-9);
}

TEST(Solver, AHigherStrengthOutranksAnyNumberOfLowerOnes) {
    Solver solver;
    Variable h("h"), a("a"), b("b"), c("c");
    solver.addConstraint(eq(h, 30.0, 800));
    for (const Variable& other : {a, b, c}) {
        solver.addConstraint(eq(other, h));
        solver.addConstraint(eq(other, 50.0, 799));
    }
    solver.updateVariables();
    EXPECT_NEAR(h.value(), 30, 1e-9);
    EXPECT_NEAR(c.value(), 30, 1e-9);
}

TEST(Solver, VariablesNoConstraintUsesAreForgotten) {
    Solver solver;
    Variable x("x");
    x.setValue(42);
    Constraint fixed = eq(x, 5.0);
    solver.addConstraint(fixed);
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 5, 1e-9);
    solver.removeConstraint(fixed);
    x.setValue(42);
    solver.updateVariables();
    EXPECT_EQ(x.value(), 42);
}
