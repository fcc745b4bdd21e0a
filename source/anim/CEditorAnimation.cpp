/*
 * Rescales a clip in memory and saves it by merging that memory with the clip's source file.
 * Rescaling edits the shared clip data at once, and nothing reaches disk until an export. The
 * export walks the source's chunks in order, taking the header and node positions from memory and
 * everything else from the file, so the source must still be readable.
 */
#include "anim/CEditorAnimation.h"

#include <strings.h>

#include <vector>

#include "anim/AnimationClipWriter.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"

void CEditorAnimation::SetScale(float scale)
{
    if (m_clip.isNull()) return;
    asAnimation::Data& data = *m_clip->m_data;
    // Relative to the current scale: going from 2 to 3 gives 1.5, so a coordinate of 4 becomes 6.
    const float factor = scale / data.scale;
    for (int32_t n = 0; n < data.node_count; ++n) {
        asAnimation::Node& node = data.nodes[n];
        for (int32_t k = 0; k < node.position_count; ++k) {
            VECTOR3& p = node.positions[k];
            p = VECTOR3(p.x * factor, p.y * factor, p.z * factor);
        }
    }
    // Stored last, as the base of the next call's factor.
    data.scale = scale;
}

bool CEditorAnimation::ExportAnimation(const char* target)
{
    if (m_clip.isNull()) return false;
    const asAnimation& clip = *m_clip;
    // The source is read whole when it opens, so the output may take its name.
    UChunkFile source(clip.GetFileName(), CFM_READ);
    if (!source.IsValid()) return false;
    const char* name = target ? target : clip.GetFileName();
    FileObject::CreatePathRecursive(name, true);
    UChunkFile output(name, CFM_WRITE);
    if (!output.IsValid()) return false;

    tvk::ClipDescription header;
    header.header_value = clip.GetHeaderValue();
    header.rotation_width = clip.GetRotationWidth();
    header.fps = clip.GetFramesPerSecond();
    header.frame_count = uint32_t(clip.GetFrameCount());
    header.with_scale = true;
    header.scale = clip.GetScale();

    bool ok = true;
    int32_t nodesWritten = 0;
    std::vector<uint8_t> bytes;
    for (bool more = source.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); more; more = source.OpenNextChunk()) {
        // The call stands before `&& ok`, so it still runs after an earlier failure, and that
        // failure is kept.
        ok = output.CreateChunk(source.GetChunkName(), source.GetChunkID()) && ok;
        const bool header_chunk = strcasecmp(source.GetChunkName(), "header") == 0;
        // Nodes are matched to "keyframes" chunks by order alone; chunks beyond the node count are
        // copied unchanged.
        const bool keyframes = strcasecmp(source.GetChunkName(), "keyframes") == 0 && nodesWritten < clip.GetNodeCount();
        if (header_chunk) {
            tvk::WriteClipHeader(output, header);
        } else {
            const int arrays = source.GetArraysCountInChunk();
            for (int i = 0; i < arrays; ++i) {
                // Array 1 holds the positions; its length comes from the node, not from the
                // source.
                if (keyframes && i == 1) {
                    const asAnimation::Node* node = clip.GetNode(nodesWritten);
                    tvk::WriteClipPositions(output, node->positions.get(), size_t(node->position_count));
                    continue;
                }
                const int length = source.GetArrayLength(i);
                bytes.resize(size_t(length > 0 ? length : 0));
                if (length < 0 || !source.GetArray(i, bytes.data(), length)) {
                    output.HardCloseFile();
                    return false;
                }
                output.WriteArray(bytes.data(), length);
            }
            if (keyframes) ++nodesWritten;
        }
        ok = output.CloseChunk() && ok;
    }
    if (!ok) {
        output.HardCloseFile();
        return false;
    }
    return output.CloseChunkFile();
}
