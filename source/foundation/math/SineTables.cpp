/*
 * Allocates and fills three sine tables, whose cosine pointers are views into the same memory and
 * so live and die with them.
 */
#include "foundation/math/SineTables.h"

#include <cmath>

float* g_sin_table_256 = nullptr;
float* g_sin_table_1024 = nullptr;
float* g_sin_table_4096 = nullptr;
const float* g_cos_table_256 = nullptr;
const float* g_cos_table_1024 = nullptr;
const float* g_cos_table_4096 = nullptr;

namespace {

float* Build(int steps)
{
    float* table = new float[size_t(2 * steps)];
    const float step = 2.0f * 3.14159265358979f / float(steps);
    for (int i = 0; i < 2 * steps; ++i) table[i] = float(std::sin(double(float(i) * step)));
    return table;
}

}  // namespace

namespace tvk {

void BuildSineTables()
{
    // On the first call the pointers are null, and delete[] ignores null.
    FreeSineTables();
    g_sin_table_256 = Build(256);
    g_sin_table_1024 = Build(1024);
    g_sin_table_4096 = Build(4096);
    // A quarter of 256 steps is 64, so entry 0 reads sin(pi/2) = 1 and 448 entries remain ahead.
    g_cos_table_256 = g_sin_table_256 + 64;
    g_cos_table_1024 = g_sin_table_1024 + 256;
    g_cos_table_4096 = g_sin_table_4096 + 1024;
}

void FreeSineTables()
{
    delete[] g_sin_table_256;
    delete[] g_sin_table_1024;
    delete[] g_sin_table_4096;
    g_sin_table_256 = g_sin_table_1024 = g_sin_table_4096 = nullptr;
    g_cos_table_256 = g_cos_table_1024 = g_cos_table_4096 = nullptr;
}

}  // namespace tvk
