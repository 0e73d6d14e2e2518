// Whether this build runs under AddressSanitizer: its allocator keeps freed memory in a
// quarantine and shadows every byte, so a process's resident size says nothing of the
// program's own memory there.
#pragma once

namespace korvel::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace korvel::test
