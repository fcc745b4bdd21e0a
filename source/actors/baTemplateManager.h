// baTemplateManager.h: the process-wide cache of template files (actor and animal templates and
// the other XML files read the same way: AI parameters, third-person-combat modes, the animal
// controllers' global template, bird spawners, local AI obstacles).
//
// A file is parsed once and kept until `releaseAll` (the world's reset and the map load release
// it, so each level reads its files afresh); the root handed out stays valid until then. Files
// are found by the CRC-32 of their normalised path, so two spellings of one path share an entry.
// Only documents whose root element is named exactly "parameters" are kept; a file that fails is
// not remembered, and asking again reads it again.
// No lock: one thread at a time uses the cache (the main thread, the map-loading task while it
// builds a level, the world's destruction task, which the next load waits for).
#pragma once

#include "base/Array.h"
#include "base/Types.h"

class XMLClass;
class XMLFileObject;

class baTemplateManager {
public:
    // The longest path taken; a longer one answers null (logged).
    static constexpr size_t kMaxPathLength = 255;

    // The root of the cached file, loading it on first use; null for a missing, malformed or
    // foreign file.
    static XMLClass* getXMLClass(const char* path);
    // Deletes every cached file and its document.
    static void releaseAll();
    static int32_t getCount() { return s_temaplate_list.GetCount(); }

private:
    baTemplateManager() = delete;

    static XMLClass* createNew(const char* path);

    static Array<XMLFileObject*, 1, 1> s_temaplate_list;
};
