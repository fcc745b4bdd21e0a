#include "foundation/ObjectParameter.h"

#include <strings.h>

#include <cstdio>

#include "foundation/math/Color.h"

bool ObjectParameter::ConvertStringToColor(const char* text, COLOR& color)
{
    if (!text) return false;
    float values[4];
    const int read = std::sscanf(text, " ( %f %f %f %f )", &values[0], &values[1], &values[2], &values[3]);
    float* targets[4] = {&color.r, &color.g, &color.b, &color.a};
    for (int i = 0; i < read && i < 4; ++i) *targets[i] = values[i];
    return read == 4;
}

int ObjectParameter::ConvertStringToConstant(const char* text, const char* const* names, int count)
{
    if (!text || !names) return -1;
    for (int i = 0; i < count && names[i]; ++i)
        if (strcasecmp(text, names[i]) == 0) return i;
    return -1;
}
