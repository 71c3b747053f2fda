/*
 * Checks the conversion from dialog units to pixels and the ids in the main dialog's template,
 * without opening a window.
 */
#include "ui/dialog_template.h"

#include <gtest/gtest.h>

#include <set>

namespace brimtone {
namespace {

TEST(DialogUnits, ScaleWithTheFontAndRoundToNearest) {
  struct Case {
    DialogBaseUnits units;
    DialogRect rect;
    PixelRect expected;
  };
  // x and width scale by a quarter of the character width, y and height by an eighth of the font
  // height. In the second case x is 7 * 6 / 4 = 10.5, which becomes 11, and y is 143 * 13 / 8 =
  // 232.375, which becomes 232.
  const Case cases[] = {
      // The template's own font: 6 × 13 pixels.
      {{6, 13}, {262, 164, 0, 0}, {393, 267, 0, 0}},
      {{6, 13}, {7, 143, 50, 14}, {11, 232, 75, 23}},
      // Twice the font, twice the window.
      {{12, 26}, {262, 164, 0, 0}, {786, 533, 0, 0}},
      {{7, 16}, {156, 101, 99, 56}, {273, 202, 173, 112}},
      {{5, 10}, {1, 1, 3, 5}, {1, 1, 4, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToPixels(c.rect, c.units), c.expected)
        << c.units.averageCharWidth << "x" << c.units.fontHeight << " " << c.rect.x;
  }
}

TEST(DialogTemplate, EveryCommandControlHasOneEntry) {
  std::multiset<int> ids;
  for (const ControlTemplate& item : MainDialogTemplate()) {
    if (item.id != kNoControlId) ids.insert(item.id);
  }
  for (int id : {2, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1014,
                 1015, 1016}) {
    EXPECT_EQ(ids.count(id), 1u) << id;
  }
  // With the 16 ids above found once each, a total of 16 leaves no room for an id outside the
  // list.
  EXPECT_EQ(ids.size(), 16u);
}

}  // namespace
}  // namespace brimtone
