// ScriptFileSource.h: where the scripting runtime gets its script files.
//
// The runtime asks for script files by name in two ways: `load` gives the file of a name,
// reading its chunk file on first use (the module loader, configuration scripts, compilation),
// and `get` gives only a file that is already loaded (`luaScript::runFile`). `add` registers a
// file from memory under a name (a level's embedded script sources), so that later requests for
// the name find it without reading the disk. The script file manager answers all three; it registers itself with `SetScriptFileSource` when it is created and
// unregisters when it goes. While no source is registered no script file is found.
//
// Main thread only.
#pragma once

#include "files/Resource.h"
#include "files/SPtrReference.h"

class luaScriptFile;

namespace tvk {

class ScriptFileSource {
public:
    // The file of the name, loaded now when it was not loaded yet; empty when it cannot be read.
    virtual SPtrReference<luaScriptFile> load(const char* name, Resource::Category category) = 0;
    // The file of the name when it is loaded already; empty otherwise.
    virtual SPtrReference<luaScriptFile> get(const char* name) = 0;
    // A file of the name holding a copy of the bytes, replacing what the name held; empty when it
    // cannot be made.
    virtual SPtrReference<luaScriptFile> add(const char* name, const char* data, uint32_t size,
                                             Resource::Category category) = 0;

protected:
    ~ScriptFileSource() = default;
};

// Registers the source (null: none).
void SetScriptFileSource(ScriptFileSource* source);
ScriptFileSource* GetScriptFileSource();

}  // namespace tvk
