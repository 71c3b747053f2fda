#pragma once

#include <span>

namespace brimtone {

// A rectangle in dialog units: a horizontal unit is a quarter of the dialog
// font's average character width, a vertical unit an eighth of its height.
struct DialogRect {
  int x, y, width, height;
};

struct PixelRect {
  int x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

// The font measures dialog units are counted in, in pixels.
struct DialogBaseUnits {
  int averageCharWidth;
  int fontHeight;
};

PixelRect ToPixels(const DialogRect& rect, const DialogBaseUnits& units);

enum class ControlKind {
  PushButton,
  Edit,
  ReadOnlyEdit,
  DropDownList,
  CheckBox,
  Label,
  RightLabel
};

constexpr int kNoControlId = -1;

struct ControlTemplate {
  int id;  // kNoControlId for plain labels
  ControlKind kind;
  const char* text;
  DialogRect rect;
};

constexpr int kDialogWidthUnits = 262;
constexpr int kDialogHeightUnits = 164;

// The main dialog's controls in template order, which is also the tab order.
std::span<const ControlTemplate> MainDialogTemplate();

}  // namespace brimtone
