// What both windows do alike around the form, each with its own controls: the order the
// keyboard goes through them, the list and the lock box as a new window shows them, the
// button Enter presses and the closes the window takes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/form_controls.h"
#include "core/main_form.h"

namespace korvel {

constexpr bool TakesFocus(const ControlRow& row) {
  return row.tabOrder > 0;
}

// Every control's row: those the keyboard reaches first, in its order, then the others in
// declaration order. The order to chain the focus along, and to make the controls in where
// the toolkit's Tab follows the order of making (Win32's dialog manager).
std::array<const ControlRow*, kControlCount> RowsInTabOrder();

// The list holds every line setting with the default one chosen, and the lock box is
// checked: the window as it stands before the settings are read.
void SetDesignStates(NativeControls& controls);

// The control among a window's own (`natives`, in declaration order, the window last)
// that `native` is; none for the window itself or anything else.
template <typename Native>
std::optional<Control> ControlOfNative(const std::array<Native, kControlCount + 1>& natives,
                                       Native native) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (native != Native{} && natives[i] == native)
      return static_cast<Control>(i);
  }
  return std::nullopt;
}

// The button Enter presses with the keyboard focus on `focused` (none: on no control of
// the window): a focused button itself, else the default button.
constexpr Control EnterPresses(std::optional<Control> focused) {
  return focused && RowOf(*focused).kind == ControlKind::Button ? *focused : kDefaultButton;
}

// Who asks the window to close.
enum class CloseRequest {
  WindowManager,  // the close box, Alt+F4: the window has no close of its own but Exit
  Program,        // Exit, or the application quitting
  Session,        // log-off or shutdown
};

// Whether the window closes on `request`. When it does, the form learns of it first: a
// card loop still running ends at its next test.
bool TakeClose(MainForm& form, CloseRequest request);

}  // namespace korvel
