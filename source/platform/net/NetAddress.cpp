/*
 * Turns an IPv4 address, held as one number with its first part in the top byte, into dotted text
 * and back.
 */
#include "platform/net/NetAddress.h"

#include <cstdio>

namespace tvk::net {

std::string NetAddress::IpText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

std::string NetAddress::ToString() const { return IpText() + ":" + std::to_string(port); }

bool NetAddress::Parse(const char* text)
{
    if (!text) return false;
    uint32_t parts[5] = {};
    int count = 0;
    const char* p = text;
    for (;;) {
        if (*p < '0' || *p > '9') return false;
        uint32_t value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + uint32_t(*p++ - '0');
            // Five digits are enough for port 65535 and keep the value far from overflowing 32
            // bits.
            if (++digits > 5) return false;
        }
        parts[count++] = value;
        if (count < 4) {
            if (*p++ != '.') return false;
            continue;
        }
        if (count == 4 && *p == ':') {
            ++p;
            continue;
        }
        break;
    }
    if (*p != 0) return false;
    for (int i = 0; i < 4; ++i)
        if (parts[i] > 255) return false;
    if (count == 5 && parts[4] > 65535) return false;
    // Reached only after every check, so text that fails leaves the address unchanged. Without a
    // port in the text, the old port stays.
    ip = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
    if (count == 5) port = uint16_t(parts[4]);
    return true;
}

}  // namespace tvk::net
