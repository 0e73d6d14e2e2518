/*
 * Attaches a name or description to a control through the MSAA annotation service, or clears it
 * for an empty text.
 */
#include "ui/win32/accessible.h"

#include <initguid.h>
#include <oleacc.h>

namespace korvel::win32 {

void SetAccessibleText(HWND control, AccessibleText kind, const std::wstring& text) {
  IAccPropServices* services = nullptr;
  // S_FALSE (COM already initialised here) counts as success and needs its CoUninitialize too; a
  // failure such as RPC_E_CHANGED_MODE must not be balanced.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
    MSAAPROPID property = kind == AccessibleText::Name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION;
    if (text.empty())
      services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property,
                               1);
    else
      services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                               text.c_str());
    services->Release();
  }
  if (SUCCEEDED(com))
    CoUninitialize();
}

}  // namespace korvel::win32
