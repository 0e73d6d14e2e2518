// The rack's windows and controls found by their names, the keyboard typed into them, and
// the system's dialogs they open (the confirmation, the save dialog) found and answered.
#include "tests/windows/window/rack_windows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "tests/windows/window/driver_support.h"
#include "ui/win32/rack_ids.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// The class of the system's dialogs: a message box, the save dialog.
constexpr wchar_t kDialogClass[] = L"#32770";
// The save dialog's file name field: its combo box, or in the older dialog its edit field.
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

HWND Shown(HWND window) {
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// The shown system dialog that `owner` owns.
HWND DialogOf(HWND owner) {
  return OwnedWindow(owner, kDialogClass, true);
}

BOOL CALLBACK AddStaticText(HWND control, LPARAM data) {
  auto* text = reinterpret_cast<std::string*>(data);
  if (ClassOf(control) == "Static" && Text(control) != "<none>")
    *text += Text(control);
  return TRUE;
}

struct NamedKey {
  const char* name;
  WORD key;
};
constexpr NamedKey kKeys[] = {{"f5", VK_F5},        {"tab", VK_TAB},    {"space", VK_SPACE},
                              {"enter", VK_RETURN}, {"esc", VK_ESCAPE}, {"ctrl", VK_CONTROL},
                              {"shift", VK_SHIFT},  {"alt", VK_MENU}};

// A virtual key by its name in a step.
std::optional<WORD> KeyNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const NamedKey& key : kKeys) {
    if (name == key.name)
      return key.key;
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  return std::nullopt;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// The name of the control `id` among `names`, counted from `first`; "" for none.
template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, int first, int id) {
  const int index = id - first;
  return index >= 0 && index < static_cast<int>(N) ? names[static_cast<std::size_t>(index)] : "";
}

}  // namespace

HWND RackWindowNamed(const std::string& name) {
  if (name == "rack")
    return Shown(FindWindowW(kRackClass, nullptr));
  if (name == "journal")
    return Shown(FindWindowW(kRackJournalClass, nullptr));
  if (name == "confirm")
    return DialogOf(FindWindowW(kRackClass, nullptr));
  if (name == "save")
    return DialogOf(FindWindowW(kRackJournalClass, nullptr));
  return nullptr;
}

HWND RackControlNamed(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos)
    return RackWindowNamed(name);
  const std::string window = name.substr(0, dot), control = name.substr(dot + 1);
  const int id = window == "rack" ? IdNamed(kRackControlNames, kFirstRackId, control)
                                  : IdNamed(kJournalControlNames, kFirstJournalId, control);
  HWND parent = RackWindowNamed(window);
  return parent != nullptr && id != 0 ? GetDlgItem(parent, id) : nullptr;
}

std::string ControlName(HWND window, HWND control) {
  const bool rack = window == RackWindowNamed("rack");
  // The focus may be in a part of a control: a list's header, a field's own edit.
  while (control != nullptr && GetParent(control) != window)
    control = GetParent(control);
  if (control == nullptr)
    return "<none>";
  const int id = GetDlgCtrlID(control);
  const std::string name = rack ? NameOf(kRackControlNames, kFirstRackId, id)
                                : NameOf(kJournalControlNames, kFirstJournalId, id);
  return name.empty() ? "<none>" : std::string(rack ? "rack." : "journal.") + name;
}

std::string FocusOf(HWND window) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (window == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread))
    return "<none>";
  return ControlName(window, thread.hwndFocus);
}

bool TypeKeys(HWND window, const std::string& keys) {
  if (window == nullptr)
    return false;
  SetForegroundWindow(window);
  if (!WaitFor(5, [window] { return GetForegroundWindow() == window; }))
    return false;
  // "ctrl+a": each key down in turn, then up the other way round.
  std::vector<WORD> held;
  for (std::size_t from = 0; from <= keys.size();) {
    const std::size_t plus = std::min(keys.find('+', from), keys.size());
    const std::optional<WORD> key = KeyNamed(keys.substr(from, plus - from));
    if (!key)
      return false;
    held.push_back(*key);
    from = plus + 1;
  }
  std::vector<INPUT> inputs;
  for (const WORD key : held)
    inputs.push_back(KeyInput(key, false));
  for (auto key = held.rbegin(); key != held.rend(); ++key)
    inputs.push_back(KeyInput(*key, true));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

std::string DialogText(HWND dialog) {
  std::string text;
  EnumChildWindows(dialog, AddStaticText, reinterpret_cast<LPARAM>(&text));
  std::erase(text, '\r');
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.replace(at, 1, "\\n");
  return text;
}

bool PressDialogButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button != nullptr && PostMessageW(button, BM_CLICK, 0, 0);
}

bool NameFile(HWND dialog, const std::string& file) {
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  if (field == nullptr)
    field = GetDlgItem(dialog, kFileNameEdit);
  const std::wstring name = WideFromUtf8(file);
  DWORD_PTR ignored = 0;
  return field != nullptr &&
         SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()),
                             SMTO_ABORTIFHUNG, kReadTimeoutMs, &ignored) &&
         PressDialogButton(dialog, IDOK);
}

}  // namespace korvel::win32
