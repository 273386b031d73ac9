/*
 * Works out the main window's scroll bars and the content offset from the client size, the design
 * size and the bars' current values.
 */
#include "ui/MainScroll.h"

#include <algorithm>

namespace tarnel {

namespace {

// Example: a client of 9000 against a design of 10800 shows the bar with max 1800 div 600 + 2 = 5,
// and a value of 3 moves the content 1200 twips. A client at least as large as the design leaves
// the bar hidden at 1 with no offset.
ScrollAxis planAxis(int client, int design, int value) {
    ScrollAxis axis;
    axis.shown = client < design;
    if (!axis.shown) return axis;
    axis.max = (design - client) / kScrollStepTwips + 2;
    axis.value = std::clamp(value, axis.min, axis.max);
    axis.offsetTwips = (axis.value - axis.min) * kScrollStepTwips;
    return axis;
}

}  // namespace

ScrollPlan planScroll(int clientWidthTwips, int clientHeightTwips, int designWidthTwips,
                      int designHeightTwips, int horizontalValue, int verticalValue) {
    ScrollPlan plan;
    plan.horizontal = planAxis(clientWidthTwips, designWidthTwips, horizontalValue);
    plan.vertical = planAxis(clientHeightTwips, designHeightTwips, verticalValue);
    plan.cornerShown = plan.horizontal.shown && plan.vertical.shown;
    return plan;
}

}  // namespace tarnel
