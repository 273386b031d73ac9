#pragma once

namespace tarnel {

// Positions and scroll units of the main window, in twips (15 to a pixel on the screen).
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kScrollStepTwips = 600;
inline constexpr int kDesignWidthTwips = 15000;
inline constexpr int kDesignHeightTwips = 10800;

// One scroll bar of the main window and where it puts the content.
struct ScrollAxis {
    bool shown = false;
    int min = 1;
    int max = 1;
    int value = 1;
    // How far the content stands above (left of) its designed place.
    int offsetTwips = 0;
};

// Both bars, and whether the corner button between them is shown.
struct ScrollPlan {
    ScrollAxis vertical;
    ScrollAxis horizontal;
    bool cornerShown = false;
};

// The main window's scrolling for a client area smaller than the size its content is laid
// out for: a bar per short side, 600 twips per unit from 1 (the designed place) up to
// (design - client) div 600 + 2. The content's place follows from the bars' values alone, so it
// cannot drift however many change events arrive or go missing. A hidden bar is back at 1.
[[nodiscard]] ScrollPlan planScroll(int clientWidthTwips, int clientHeightTwips,
                                    int designWidthTwips, int designHeightTwips,
                                    int horizontalValue, int verticalValue);

}  // namespace tarnel
