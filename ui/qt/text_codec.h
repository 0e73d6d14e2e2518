// Catalogue texts are 8-bit bytes in the encoding of their language column; the
// controls take Unicode. The conversion happens here, when a text is put on a control.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace korvel {

// `bytes` read as Latin-1 (LanguageIndex 0 and anything unknown), GB2312 (1) or
// Big5 (2). Never fails: a byte sequence the encoding does not know shows as U+FFFD.
QString ToDisplay(const std::string& bytes, std::int32_t languageIndex);

}  // namespace korvel
