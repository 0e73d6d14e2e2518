/*
 * Decodes catalogue bytes in two steps, through UTF-8, into the QString that controls take.
 */
#include "ui/qt/text_codec.h"

#include "core/utf8.h"

namespace korvel {

QString ToDisplay(const std::string& bytes, std::int32_t languageIndex) {
  const std::string utf8 = ToUtf8(bytes, languageIndex);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace korvel
