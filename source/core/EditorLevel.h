// EditorLevel.h: a level opened, changed and written back by a tool as the level editor does.
//
// `EditorEngine` runs the engine in its editor mode below a data root (which is the user root too,
// so the level is written where it was read), with the numbered archives, knowing the weapons of
// the data root's weapon list and the stages of its action-point definitions as the editor does
// (so that an actor keeps its weapon and an AI point its animation pack). The tool is
// the render thread: nothing else drains the renderer's command queue, and with no device there
// is nothing to upload. Its destructor destroys the world and the engine.
//
// `LoadEditorLevel` loads the level as the editor does (every load synchronous) and refuses a level
// that does not open or does not load whole. `SaveEditorLevel` writes it with the world's own save
// after its "Version", followed by the file's chunks the world does not write (the level's script
// sources), as they stand; the level's decals, which the editor's load does not read, are written
// back as they stood too unless the tool laid decals of its own. The file is replaced only when
// the whole write succeeded.
#pragma once

#include <string>

class GameCorePC;

namespace tvk {

class EditorEngine {
public:
    explicit EditorEngine(const std::string& root);
    ~EditorEngine();
    EditorEngine(const EditorEngine&) = delete;
    EditorEngine& operator=(const EditorEngine&) = delete;

    bool Started() const { return m_core != nullptr; }

private:
    GameCorePC* m_core = nullptr;
};

// The data root a tool works below: TVK_DATA_ROOT, or the current folder as for the game.
std::string ToolDataRoot();

bool LoadEditorLevel(const char* level, std::string& error);
bool SaveEditorLevel(const char* level, std::string& error);

}  // namespace tvk
