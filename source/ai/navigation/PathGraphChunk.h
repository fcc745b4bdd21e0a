// PathGraphChunk.h: the path graph's level chunks and the AI's map-settings chunk.
//
// A graph chunk ("AIPathGraph" for the game, "AIPathGraphPS2" for the console stream; same
// content) holds three arrays: the format version (u32, written as 17), the point spacing the graph
// was built with (f32, from version 3 on) and the graph record (`AIPathGraph::SaveRecord`).
// "MapSettingsAI" holds one f32: the spacing to build with next time.
//
// Level files are outside input: a chunk that is present but malformed (a short or missing array,
// a record whose counts do not fit it, a link to a point that does not exist, a version of 15 or
// lower, whose graphs the game cannot read) fails the load with -1 and an empty graph. A missing
// chunk fails with the graph untouched. Saving reports -1 when the chunk could not be written.
#pragma once

#include <cstdint>

class AIPathGraph;
class UChunkFile;

namespace tvk {

inline constexpr const char* kPathGraphChunkName = "AIPathGraph";
inline constexpr const char* kPathGraphConsoleChunkName = "AIPathGraphPS2";
inline constexpr const char* kMapSettingsAIChunkName = "MapSettingsAI";
// The spacing a graph chunk older than version 3 (which has no spacing array) was built with.
inline constexpr float kOldChunkSubdivision = 0.49f;

// 0 on success, -1 on failure.
int SavePathGraphChunk(UChunkFile& file, const AIPathGraph& graph, float subdivision, const char* chunk_name);
// 0 on success, -1 on failure; `subdivision` receives the chunk's spacing once its arrays are read.
int LoadPathGraphChunk(UChunkFile& file, AIPathGraph& graph, float& subdivision, const char* chunk_name);

bool SaveMapSettingsAI(UChunkFile& file, float new_subdivision);
// False (value untouched) when the chunk is missing or its array is not exactly four bytes.
bool LoadMapSettingsAI(UChunkFile& file, float& new_subdivision);

}  // namespace tvk
