/*
 * mainWindowTitle gives just "Tarnel" when the path is empty or ends in a separator; otherwise it
 * gives "Tarnel - " followed by the file name, for both slash and backslash paths.
 */
#include <gtest/gtest.h>

#include "ui/WindowTitle.h"

namespace tarnel {
namespace {

TEST(WindowTitleTest, NamesTheProgramAndTheLoadedFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Tarnel"},
        {"/home/tech/images/oribel-demo.hex", "Tarnel - oribel-demo.hex"},
        {"C:\\Firmware\\SALDON 2.HEX", "Tarnel - SALDON 2.HEX"},
        {"Gall.hex", "Tarnel - Gall.hex"},
        {"/home/tech/", "Tarnel"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(mainWindowTitle(path), title) << path;
}

}  // namespace
}  // namespace tarnel
