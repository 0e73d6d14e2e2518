/*
 * Converts between UTF-16LE bytes and UTF-8 one code point at a time, independent of the host's
 * byte order. Decode backs both functions that read UTF-16, and its `strict` flag chooses between
 * failing and substituting. The way back has no failure result: a byte that starts no valid
 * sequence becomes a character of its own.
 */
#include "platform/detail/utf16.h"

#include <cstdint>

namespace korvel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check `c` itself. The lead byte takes the top bits and each later byte six more: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16le(std::string& out, char32_t c) {
  auto unit = [&out](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    // Leaves 20 bits, ten for each half: U+1F600 gives 0xF600, hence the units D83D and DE00,
    // written as 3D D8 00 DE.
    const std::uint32_t v = c - 0x10000;
    unit(0xD800 | (v >> 10));
    unit(0xDC00 | (v & 0x3FF));
  }
}

std::uint32_t UnitAt(std::string_view bytes, std::size_t i) {
  // The casts keep bytes from 0x80 up from being sign-extended where char is signed.
  return static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
}

bool IsHighSurrogate(std::uint32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Decodes; a lone surrogate is replaced when `strict` is false and fails the call otherwise.
std::optional<std::string> Decode(std::string_view bytes, bool strict) {
  if (strict && bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(bytes.size());
  // Rounds down to whole units, so a lenient call drops an odd last byte.
  const std::size_t end = bytes.size() - bytes.size() % 2;
  for (std::size_t i = 0; i < end; i += 2) {
    const std::uint32_t u = UnitAt(bytes, i);
    // The bound makes a high surrogate in the last unit count as lone. A pair uses up two units,
    // hence the extra step of `i` inside the branch.
    if (IsHighSurrogate(u) && i + 2 < end && IsLowSurrogate(UnitAt(bytes, i + 2))) {
      const std::uint32_t low = UnitAt(bytes, i + 2);
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      if (strict) {
        return std::nullopt;
      }
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

struct Utf8Lead {
  std::size_t length;  // bytes in the whole sequence
  char32_t minimum;    // smallest code point it may carry (shorter forms are overlong)
  char32_t bits;       // payload bits of the lead byte
};

// Refuses C0 and C1, which could only begin overlong forms, and F5 upwards, which would pass
// 0x10FFFF. ASCII and continuation bytes give nothing either.
std::optional<Utf8Lead> ClassifyLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return Utf8Lead{2, 0x80, static_cast<char32_t>(lead & 0x1F)};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return Utf8Lead{3, 0x800, static_cast<char32_t>(lead & 0x0F)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return Utf8Lead{4, 0x10000, static_cast<char32_t>(lead & 0x07)};
  }
  return std::nullopt;
}

// Length of the valid multi-byte UTF-8 sequence at text[i], or 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& c) {
  const std::optional<Utf8Lead> lead = ClassifyLead(static_cast<unsigned char>(text[i]));
  if (!lead || i + lead->length > text.size()) {
    return 0;
  }
  c = lead->bits;
  for (std::size_t k = 1; k < lead->length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    c = (c << 6) | (next & 0x3F);
  }
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  // These checks need the finished value: E0 80 AF decodes to 0x2F, below the minimum 0x800, and
  // ED A0 80 to the surrogate D800, so both give 0. The caller must then ignore `c`.
  return c < lead->minimum || c > 0x10FFFF || surrogate ? 0 : lead->length;
}

}  // namespace

std::optional<std::string> Utf16leToUtf8(std::string_view bytes) {
  return Decode(bytes, true);
}

std::string Utf16leToUtf8Lenient(std::string_view bytes) {
  // Decode returns nullopt only when `strict` is set, so there is a value to dereference here.
  return *Decode(bytes, false);
}

std::string Utf8ToUtf16le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(text, i, c);
    // Zero covers ASCII as well as stray bytes, and the byte's own number becomes the code point:
    // 41 gives U+0041, a lone E9 gives U+00E9. Moving on by one byte retries a broken sequence
    // from its next byte.
    if (length == 0) {
      AppendUtf16le(out, static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      AppendUtf16le(out, c);
      i += length;
    }
  }
  return out;
}

}  // namespace korvel
