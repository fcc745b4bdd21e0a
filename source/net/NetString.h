// NetString.h: the string encoding inside network records.
//
// The characters up to the first zero byte within a maximum, then a zero byte (the bit buffer's
// String). A reader keeps at most size - 1 characters, reads the rest of the string and drops it,
// and always terminates its output.
#pragma once

#include <cstddef>

#include "net/NetQuantize.h"

void NetWriteString(bdBitBuffer& buffer, const char* text, int max_length);
void NetReadString(bdBitBuffer& buffer, char* out, size_t size);
