#pragma once
// ZEF_ADDRESS_SANITIZER is 1 in a build with the address sanitizer, for code that poisons its own
// unused memory or leaves fault reports to the sanitizer. GCC names the sanitizer with a macro,
// clang only through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define ZEF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEF_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZEF_ADDRESS_SANITIZER
#define ZEF_ADDRESS_SANITIZER 0
#endif
