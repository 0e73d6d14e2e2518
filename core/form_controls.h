// The main window's controls as data: one row a control with its kind, place, font,
// colours, keyboard order, picture and design caption, and the texts FormShow gives
// them. Both windows build themselves from these tables.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/button_pictures.h"
#include "core/rgb.h"

namespace korvel {

// The controls in declaration order; frmModule, last, is the window itself.
enum class Control : std::uint8_t {
  btnScan,
  pnSerial,
  lblBaudRate,
  cmbBaudRate,
  btnBaudRate,
  pnVersion,
  pnMsg,
  shComm,
  tmrBusy,
  btnExit,
  btnEng,
  btnGB,
  btnBIG5,
  pnCustomer,
  btnClear,
  chkLock,
  btnReadCard,
  frmModule,
};
inline constexpr std::size_t kControlCount = 17;

enum class ControlKind { Button, Panel, Label, List, CheckBox, Shape, Timer };

// The layout's colours: four fixed ones and four of the desktop's scheme, which each
// window reads from its toolkit.
enum class Colour {
  None,
  Yellow,
  Red,
  White,
  Black,
  ActiveCaption,
  Highlight,
  BtnFace,
  WindowText
};

// The fixed colours' values; none for the scheme's.
constexpr std::optional<Rgb> FixedRgb(Colour colour) {
  switch (colour) {
    case Colour::Yellow:
      return Rgb{255, 255, 0};
    case Colour::Red:
      return Rgb{255, 0, 0};
    case Colour::White:
      return Rgb{255, 255, 255};
    case Colour::Black:
      return Rgb{0, 0, 0};
    default:
      return std::nullopt;
  }
}
// A classic active title-bar blue, for a desktop whose scheme has no such colour.
inline constexpr Rgb kClassicActiveCaption{10, 36, 106};

// The window was laid out for "MS Sans Serif" and "Times New Roman".
enum class Face { SansSerif, Serif };

// A font of the layout: its face kind, character height in layout pixels and weight.
struct FontSpec {
  Face face;
  int pixels;
  bool bold;
};

// The bevels of a panel inside its sunken 2-pixel border.
enum class Bevel { None, Lowered, Raised, Space };
struct PanelBevels {
  Bevel outer = Bevel::None;
  Bevel inner = Bevel::None;
  int borderWidth = 0;  // the gap between outer and inner bevel
};

// A rectangle in layout pixels (96 dpi), relative to the parent's client area.
struct Rect {
  int left, top, width, height;
};

struct ControlRow {
  Control control;
  std::string_view name;
  ControlKind kind;
  Rect place;
  Control parent = Control::frmModule;
  // Before FormShow (UTF-8); "&" marks an accelerator.
  std::string_view designCaption = {};
  FontSpec font = {Face::SansSerif, 16, true};
  // Shows texts of the current language; otherwise Latin texts alone.
  bool languageFont = true;
  Colour colour = Colour::None;      // background, or the lamp's brush
  Colour fontColour = Colour::None;  // none: the window's text colour
  int tabOrder = 0;                  // 1 onwards in keyboard order; 0: takes no focus
  Picture picture = Picture::None;
  PanelBevels bevels = {};
  // For a button that shows only a picture: the words it shows (UTF-8), and what they mean.
  std::string_view accessibleName = {};
  std::string_view accessibleDescription = {};
  bool alignRight = false;
};

// The window itself.
inline constexpr int kClientWidth = 459;
inline constexpr int kClientHeight = 425;
inline constexpr FontSpec kWindowFont{Face::SansSerif, 16, true};
inline constexpr Colour kWindowColour = Colour::BtnFace;
inline constexpr Colour kWindowTextColour = Colour::WindowText;
// Enter on a control that does not use it presses this one.
inline constexpr Control kDefaultButton = Control::btnScan;
// The lock box starts checked: a sweep keeps to the remembered line setting.
inline constexpr bool kLockCheckedAtStart = true;
// The opened list shows every entry at this height.
inline constexpr int kListEntryHeight = 20;
// Blink period of the status lamp while scanning: fast enough to read as busy.
inline constexpr std::chrono::milliseconds kBusyBlink{200};

// Every control, in declaration order.
inline constexpr std::array<ControlRow, kControlCount> kControls = {{
    {.control = Control::btnScan,
     .name = "btnScan",
     .kind = ControlKind::Button,
     .place = {8, 88, 441, 41},
     .designCaption = "&Scan Module",
     .tabOrder = 1,
     .picture = Picture::Magnifier},
    {.control = Control::pnSerial,
     .name = "pnSerial",
     .kind = ControlKind::Panel,
     .place = {8, 48, 169, 33},
     .designCaption = "S/N : ________",
     .font = {Face::SansSerif, 19, true},
     .colour = Colour::Highlight,
     .fontColour = Colour::Yellow,
     .bevels = {Bevel::Raised, Bevel::None, 0}},
    {.control = Control::lblBaudRate,
     .name = "lblBaudRate",
     .kind = ControlKind::Label,
     .place = {8, 141, 217, 22},
     .designCaption = "Baud Rate :",
     .font = {Face::SansSerif, 13, false},
     .alignRight = true},
    {.control = Control::cmbBaudRate,
     .name = "cmbBaudRate",
     .kind = ControlKind::List,
     .place = {232, 136, 193, 28},
     .languageFont = false,
     .colour = Colour::Highlight,
     .fontColour = Colour::Yellow,
     .tabOrder = 2},
    {.control = Control::btnBaudRate,
     .name = "btnBaudRate",
     .kind = ControlKind::Button,
     .place = {8, 166, 441, 43},
     .designCaption = "Set Module &Baud Rate (Reset)",
     .tabOrder = 3},
    {.control = Control::pnVersion,
     .name = "pnVersion",
     .kind = ControlKind::Panel,
     .place = {184, 48, 265, 33},
     .designCaption = "VER : ________________",
     .font = {Face::SansSerif, 19, true},
     .colour = Colour::Highlight,
     .fontColour = Colour::Yellow,
     .bevels = {Bevel::Raised, Bevel::None, 0}},
    {.control = Control::pnMsg,
     .name = "pnMsg",
     .kind = ControlKind::Panel,
     .place = {8, 4, 441, 40},
     .designCaption = "Start Scan Module",
     .colour = Colour::ActiveCaption,
     .fontColour = Colour::White,
     .bevels = {Bevel::Space, Bevel::Lowered, 1}},
    {.control = Control::shComm,
     .name = "shComm",
     .kind = ControlKind::Shape,
     .place = {406, 8, 23, 20},
     .parent = Control::pnMsg,
     .colour = Colour::Red,
     .accessibleName = "Status lamp"},
    {.control = Control::tmrBusy, .name = "tmrBusy", .kind = ControlKind::Timer, .place = {}},
    {.control = Control::btnExit,
     .name = "btnExit",
     .kind = ControlKind::Button,
     .place = {8, 376, 441, 41},
     .designCaption = "&Exit",
     .tabOrder = 4,
     .picture = Picture::Exit},
    {.control = Control::btnEng,
     .name = "btnEng",
     .kind = ControlKind::Button,
     .place = {8, 344, 137, 24},
     .designCaption = "English",
     .font = {Face::SansSerif, 13, false},
     .languageFont = false,
     .fontColour = Colour::Red,
     .tabOrder = 5},
    {.control = Control::btnGB,
     .name = "btnGB",
     .kind = ControlKind::Button,
     .place = {152, 344, 145, 24},
     .font = {Face::SansSerif, 11, false},
     .tabOrder = 6,
     .picture = Picture::SimplifiedChinese,
     .accessibleName = "簡体",
     .accessibleDescription = "Simplified Chinese"},
    {.control = Control::btnBIG5,
     .name = "btnBIG5",
     .kind = ControlKind::Button,
     .place = {304, 344, 145, 24},
     .font = {Face::SansSerif, 11, false},
     .tabOrder = 7,
     .picture = Picture::TraditionalChinese,
     .accessibleName = "繁體",
     .accessibleDescription = "Traditional Chinese"},
    {.control = Control::pnCustomer,
     .name = "pnCustomer",
     .kind = ControlKind::Panel,
     .place = {8, 216, 441, 28},
     .designCaption = "Customer : ******************************",
     .font = {Face::Serif, 16, true},
     .colour = Colour::Highlight,
     .fontColour = Colour::Yellow,
     .bevels = {Bevel::Raised, Bevel::None, 0}},
    {.control = Control::btnClear,
     .name = "btnClear",
     .kind = ControlKind::Button,
     .place = {8, 248, 441, 41},
     .designCaption = "&Clear Customer Register",
     .fontColour = Colour::WindowText,
     .tabOrder = 8},
    {.control = Control::chkLock,
     .name = "chkLock",
     .kind = ControlKind::CheckBox,
     .place = {432, 140, 17, 17},
     .designCaption = "chkLock",
     .tabOrder = 9},
    {.control = Control::btnReadCard,
     .name = "btnReadCard",
     .kind = ControlKind::Button,
     .place = {8, 296, 441, 41},
     .designCaption = "&Read Card",
     .fontColour = Colour::WindowText,
     .tabOrder = 10},
}};

constexpr const ControlRow& RowOf(Control control) {
  return kControls[static_cast<std::size_t>(control)];
}

// The control called `name`; none for another name.
constexpr std::optional<Control> ControlNamed(std::string_view name) {
  for (const ControlRow& row : kControls) {
    if (row.name == name)
      return row.control;
  }
  return std::nullopt;
}

// The screen cursor the window shows: the hourglass while an operation holds it.
enum class ScreenCursor { Default, Hourglass };

// The panels InfoPanel counts: message, serial, version and customer.
inline constexpr std::array<Control, 4> kInfoPanels = {Control::pnMsg, Control::pnSerial,
                                                       Control::pnVersion, Control::pnCustomer};
// What the card loop disables, in this order.
inline constexpr std::array<Control, 5> kOtherControls = {Control::btnScan, Control::btnBaudRate,
                                                          Control::btnClear, Control::cmbBaudRate,
                                                          Control::btnExit};

// FormShow's eleven steps: the control, the catalogue row and what follows it.
struct CaptionStep {
  Control control;
  int row;
  std::string (*text)(std::string_view message);
};
extern const std::array<CaptionStep, 11> kFormShowSteps;

}  // namespace korvel
