// The screen cursor: one value for the whole application, not a stack.
#pragma once

namespace korvel {

enum class ScreenCursor { Default, Hourglass };

// Sets the cursor; setting the one already shown changes nothing.
void SetScreenCursor(ScreenCursor cursor);
ScreenCursor CurrentScreenCursor();

}  // namespace korvel
