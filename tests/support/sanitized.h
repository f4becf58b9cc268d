// Whether the tests are built with AddressSanitizer: its allocator stands in
// front of the C library's (an allocator put before it with LD_PRELOAD is
// refused), and its shadow memory needs more than any limit a test sets.
#pragma once

namespace tarnwick::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tarnwick::test
