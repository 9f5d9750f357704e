// The part of the iconv interface the program uses (Shift_JIS, code page
// 932, to UTF-8), on Windows' own code page tables: the C library there has
// no iconv.
#pragma once

#include <cstddef>

using iconv_t = void*;

iconv_t iconv_open(const char* toCode, const char* fromCode);
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft);
int iconv_close(iconv_t cd);
