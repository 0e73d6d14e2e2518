/*
 * Gives both windows the same control order, the same starting list and lock box, and the same
 * answer to a close request.
 */
#include "core/window_behaviour.h"

#include <algorithm>

#include "platform/line_setting.h"

namespace korvel {

std::array<const ControlRow*, kControlCount> RowsInTabOrder() {
  std::array<const ControlRow*, kControlCount> rows{};
  std::transform(kControls.begin(), kControls.end(), rows.begin(),
                 [](const ControlRow& row) { return &row; });
  std::stable_sort(rows.begin(), rows.end(), [](const ControlRow* a, const ControlRow* b) {
    // Two rows without focus compare equal, so the stable sort leaves them in declaration order.
    if (TakesFocus(*a) != TakesFocus(*b))
      return TakesFocus(*a);
    return TakesFocus(*a) && a->tabOrder < b->tabOrder;
  });
  return rows;
}

void SetDesignStates(NativeControls& controls) {
  for (const char* setting : LineSettingTable)
    controls.AddListEntry(setting);
  controls.SetListIndex(kDefaultLineSettingIndex);
  controls.SetLockChecked(kLockCheckedAtStart);
}

bool TakeClose(MainForm& form, CloseRequest request) {
  // The form is not told here, because the window stays open.
  if (request == CloseRequest::WindowManager)
    return false;
  form.Closing();
  return true;
}

}  // namespace korvel
