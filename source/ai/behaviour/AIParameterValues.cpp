#include "ai/behaviour/AIParameterValues.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tvk {
namespace {

constexpr char kRangeSeparator = ';';

// The float that starts the text and where it ended; false as ReadAIFloat.
bool ScanFloat(const char* text, float& value, const char*& end)
{
    if (!text) return false;
    char* stop = nullptr;
    errno = 0;
    const float read = std::strtof(text, &stop);
    if (stop == text) return false;
    // An underflow is still the nearest float; only an overflow has no value to keep.
    if (errno == ERANGE && std::isinf(read)) return false;
    value = read;
    end = stop;
    return true;
}

}  // namespace

bool ReadAIFloat(const char* text, float& value)
{
    const char* end = nullptr;
    return ScanFloat(text, value, end);
}

bool ReadAIInt(const char* text, bool any_base, int32_t& value)
{
    if (!text) return false;
    char* stop = nullptr;
    errno = 0;
    const long read = std::strtol(text, &stop, any_base ? 0 : 10);
    if (stop == text) return false;
    if (errno == ERANGE || read < INT32_MIN || read > INT32_MAX) return false;
    value = int32_t(read);
    return true;
}

bool ReadAIRange(const char* text, float position, float& value)
{
    float low = 0.0f;
    const char* end = nullptr;
    if (!ScanFloat(text, low, end)) return false;
    if (*end == kRangeSeparator) {
        float high = 0.0f;
        const char* high_end = nullptr;
        if (!ScanFloat(end + 1, high, high_end)) return false;
        value = low + (high - low) * position;
        return true;
    }
    // A single number; a separator further on means a range that did not read.
    if (std::strchr(end, kRangeSeparator)) return false;
    value = low;
    return true;
}

}  // namespace tvk
