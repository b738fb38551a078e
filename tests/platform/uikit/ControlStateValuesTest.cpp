/*
 * Looks up per-state values in a map: a state's own entry comes first, then the normal one, and
 * with neither the result is a null pointer or an empty string, depending on the function called.
 */
#include "platform/uikit/ControlStateValues.h"

#include <gtest/gtest.h>

#include <string>

TEST(ControlStateValues, AStateWithoutItsOwnValueShowsTheNormalOne) {
    std::map<unsigned, std::string> titles;
    EXPECT_EQ(findForControlState(titles, UIControlStateHighlighted), nullptr);
    EXPECT_EQ(valueForControlState(titles, UIControlStateHighlighted), "");

    titles[UIControlStateNormal] = "normal";
    titles[UIControlStateSelected] = "selected";
    EXPECT_EQ(valueForControlState(titles, UIControlStateNormal), "normal");
    EXPECT_EQ(valueForControlState(titles, UIControlStateHighlighted), "normal");
    EXPECT_EQ(valueForControlState(titles, UIControlStateSelected), "selected");

    // With the normal entry gone, highlighted has nothing to fall back on, while selected still
    // finds its own.
    titles.erase(UIControlStateNormal);
    EXPECT_EQ(findForControlState(titles, UIControlStateHighlighted), nullptr);
    EXPECT_EQ(*findForControlState(titles, UIControlStateSelected), "selected");
}
