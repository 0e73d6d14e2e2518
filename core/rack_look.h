// What every rack window shows alike, whatever toolkit draws it: its title and the name the
// journal gives it, the language buttons' words, the table's font and each column's width
// to start with. The texts that change with the language are in core/rack_texts.h.
#pragma once

#include <array>

#include "core/form_controls.h"
#include "core/languages.h"
#include "core/rack.h"

namespace korvel {

// What the journal calls the rack window, and its application title (the error display's
// caption, before any language is known).
inline constexpr char kRackFaceName[] = "rack";
inline constexpr char kRackTitle[] = "KORVEL V5 Rack";

// Each language's button says its name in itself, whatever the language of the moment (UTF-8),
// in the order of kLanguages.
inline constexpr std::array<const char*, kLanguages.size()> kRackLanguageNames = {
    "English", "简体中文", "繁體中文"};

// Find all's caption follows its word with the key that does it anywhere in the window.
inline constexpr char kFindAllKey[] = " (F5)";

// Each column's width at start, in characters of the table's font ('0'): a COM number, a
// device path, a busy port's holder, a setting, a serial number, a version, a customer text,
// an outcome with its time, a finding, a card count with the last card.
inline constexpr std::array<int, kRackColumns> kRackColumnCharacters = {10, 22, 16, 14, 13,
                                                                        20, 34, 30, 16, 16};
// The window's width at start in the same characters: every column but the last in full.
inline constexpr int kRackWidthCharacters = 190;

// The table's texts: the main window's face, at the size of a list's texts.
inline constexpr FontSpec kRackFont{Face::SansSerif, 13, false};

}  // namespace korvel
