// SPDX-License-Identifier: MIT
// For a function that calls the platform through a function pointer.
// Clang's check of such calls needs UBSan's C++ runtime, which the Linux
// program, linked as C, does not carry; the compiler checks the type.
#pragma once

#if defined(__clang__)
#define COMPLEANNO_UNCHECKED_CALL __attribute__((no_sanitize("function")))
#else
#define COMPLEANNO_UNCHECKED_CALL
#endif
