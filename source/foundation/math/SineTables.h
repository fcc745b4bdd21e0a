// SineTables.h: the global sine tables of the particle, grass and renderer code.
//
// `g_sin_table_256`, `g_sin_table_1024` and `g_sin_table_4096` hold 512, 2048 and 8192 floats:
// entry i is sin(i x 2 pi / N) for N = 256, 1024 and 4096 (two turns, so that a cosine view and an
// index up to one turn ahead stay inside). The argument is formed in float and the sine computed
// in double, then stored as float. Each cosine view (`g_cos_table_N`) starts a quarter turn in.
// The game core builds them at construction and frees them at destruction; they are null before
// and after. Built and freed on the main thread; read from any thread while they exist.
#pragma once

extern float* g_sin_table_256;
extern float* g_sin_table_1024;
extern float* g_sin_table_4096;
extern const float* g_cos_table_256;
extern const float* g_cos_table_1024;
extern const float* g_cos_table_4096;

namespace tvk {

// Builds the three tables (again: an earlier set is freed first).
void BuildSineTables();
// Frees them; the pointers become null.
void FreeSineTables();

}  // namespace tvk
