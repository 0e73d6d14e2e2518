// What the main window does with its messages: clicks and the timer handed to the form,
// owner drawing, colours, the cursor, focus, closing and a change of screen resolution.
#include "core/window_behaviour.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/main_window.h"

namespace korvel::win32 {

LRESULT TfrmModule::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (const std::optional<Control> control = ControlOfId(LOWORD(wParam)))
          form_.Click(*control);
      }
      return 0;
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM:
      OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return OnColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_TIMER:
      if (wParam == kBusyTimer)
        form_.tmrBusyTimer();
      return 0;
    case WM_SETCURSOR:
      if (cursor_ == ScreenCursor::Hourglass) {
        ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case DM_GETDEFID:
      return MAKELRESULT(ControlIdOf(kDefaultButton), DC_HASDEFID);
    case WM_ACTIVATE:
      if (OnActivate(LOWORD(wParam) != WA_INACTIVE))
        return 0;
      break;
    case WM_SYSCOMMAND:
      // Minimised as the application: its taskbar entry goes down and this window hides.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        application_.Minimize();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The close box and Alt+F4; Exit destroys the window itself.
      if (TakeClose(form_, CloseRequest::WindowManager))
        DestroyWindow(hwnd_);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE)
        TakeClose(form_, CloseRequest::Session);
      return 0;
    case WM_DESTROY:
      TakeClose(form_, CloseRequest::Program);
      PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SYSCOLORCHANGE:
      ResetLooks();
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void TfrmModule::OnMeasureItem(MEASUREITEMSTRUCT& item) {
  const bool field = item.itemID == static_cast<UINT>(-1);
  item.itemHeight = static_cast<UINT>(scale_(field ? ListFieldHeight() : kListEntryHeight));
}

// Focus leaves with the window and comes back to the control that had it; true when
// this handled the activation.
bool TfrmModule::OnActivate(bool active) {
  if (!active) {
    if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd_, focus))
      lastFocus_ = focus;
    return false;
  }
  if (!form_.WindowEnabled() || lastFocus_ == nullptr)
    return false;
  SetFocus(lastFocus_);
  return true;
}

LRESULT TfrmModule::OnColor(HDC dc, HWND control) {
  SetBkColor(dc, ToColorref(kWindowColour));
  SetTextColor(dc, ToColorref(kWindowTextColour));
  (void)control;
  return reinterpret_cast<LRESULT>(SchemeBrush(kWindowColour));
}

}  // namespace korvel::win32
