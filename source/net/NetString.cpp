/*
 * Passes strings to the bit buffer, with a negative maximum turned into zero.
 */
#include "net/NetString.h"

void NetWriteString(bdBitBuffer& buffer, const char* text, int max_length)
{
    buffer.writeString(text, max_length > 0 ? uint32_t(max_length) : 0u);
}

void NetReadString(bdBitBuffer& buffer, char* out, size_t size) { buffer.readString(out, size); }
