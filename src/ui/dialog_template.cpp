/*
 * Holds the main dialog's layout as a constant table in dialog units and converts such rectangles
 * to pixels. The dialog walks the table once to create its controls and passes each rectangle
 * through ToPixels with its own font's measures.
 */
#include "ui/dialog_template.h"

#include "machine/host.h"

namespace brimtone {
namespace {

// Rounds to nearest like the integer scaling dialog units were defined with.
int Scale(int value, int numerator, int denominator) {
  // Widened before multiplying, so that the product of two ints cannot overflow.
  const long long product = static_cast<long long>(value) * numerator;
  // Division truncates towards zero, so half is added or subtracted by sign: 7 units at width 6
  // give (42 + 2) / 4 = 11, and -7 gives -11.
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

using enum ControlKind;

// The texts of kStatus and kTrackDisplay are replaced during the dialog's construction. A label
// whose text must change needs an id, since rows with kNoControlId cannot be looked up.
constexpr ControlTemplate kTemplate[] = {
    {control::kLoad, PushButton, "Load...", {156, 17, 47, 12}},
    {control::kReload, PushButton, "Reload", {205, 17, 50, 12}},
    {control::kPrevious, PushButton, "<<", {73, 37, 25, 13}},
    {control::kStop, PushButton, "Stop", {100, 37, 31, 13}},
    {control::kPlay, PushButton, "Play", {133, 37, 43, 13}},
    {control::kNext, PushButton, ">>", {178, 37, 25, 13}},
    {control::kLogPath, Edit, "", {7, 87, 147, 12}},
    {control::kBrowse, PushButton, "Browse...", {156, 87, 47, 12}},
    {control::kLogMode, DropDownList, "", {156, 101, 99, 56}},
    {control::kTraceFrom, Edit, "", {48, 113, 40, 12}},
    {control::kTraceTo, Edit, "", {104, 113, 40, 12}},
    {control::kExit, PushButton, "Exit", {7, 143, 50, 14}},
    {control::kCurrentFile, ReadOnlyEdit, "", {7, 17, 147, 12}},
    {kNoControlId, Label, "Current File:", {7, 7, 41, 8}},
    {control::kStatus, Label, "Now Playing", {10, 35, 40, 8}},
    {kNoControlId, Label, "Save Logfile to:", {7, 76, 51, 8}},
    {control::kTrace, CheckBox, "Trace", {7, 65, 34, 8}},
    {kNoControlId, Label, "Trace from:", {8, 115, 38, 8}},
    {kNoControlId, Label, "to", {94, 115, 8, 8}},
    {kNoControlId, Label, "Track:", {10, 45, 21, 8}},
    {control::kTrackDisplay, RightLabel, "999 / 999", {32, 45, 31, 8}},
};

}  // namespace

PixelRect ToPixels(const DialogRect& rect, const DialogBaseUnits& units) {
  // Position and size are rounded separately. With base units 6 by 13, the Load button {156, 17,
  // 47, 12} becomes {234, 28, 71, 20}.
  return {Scale(rect.x, units.averageCharWidth, 4), Scale(rect.y, units.fontHeight, 8),
          Scale(rect.width, units.averageCharWidth, 4), Scale(rect.height, units.fontHeight, 8)};
}

std::span<const ControlTemplate> MainDialogTemplate() { return kTemplate; }

}  // namespace brimtone
