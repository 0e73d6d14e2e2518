// The screen cursor: one value for the whole application, not a stack.
#pragma once

#include "core/form_controls.h"

namespace korvel {

// Sets the cursor; setting the one already shown changes nothing.
void SetScreenCursor(ScreenCursor cursor);
ScreenCursor CurrentScreenCursor();

}  // namespace korvel
