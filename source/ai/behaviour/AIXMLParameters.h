// AIXMLParameters.h: the AI parameter sets of the actor and animal templates.
//
// Each template that names an AI file ("ai_parameters") gets a set of its own, built from that
// file at the character's difficulty: its main perception and movement values, the module of each
// mood, and the tuning sections the file gives. Set 0 always exists and holds the built-in
// defaults with every section in every mood, so a behaviour whose set lacks its section, or whose
// index is not (or no longer) a set, reads set 0's. Scripts change single values by dotted name;
// a change applies to the set, so every character sharing it sees it at once.
//
// One instance serves the game (`Global`), made on first use and deleted by `ResetGlobal` when the
// AI resets, after which templates read their files again. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/behaviour/AIParameterKeys.h"
#include "ai/behaviour/AIParameterSections.h"

class XMLClass;
class XMLElement;

class AIXMLParameters {
public:
    // The instance holds set 0 from the start.
    AIXMLParameters();
    ~AIXMLParameters();
    AIXMLParameters(const AIXMLParameters&) = delete;
    AIXMLParameters& operator=(const AIXMLParameters&) = delete;

    // Builds a set from the file (its root's children) for a character of that difficulty (0..8)
    // and appends it; returns its index. A null file adds nothing and answers -1.
    int32_t AddTemplate(const XMLClass* file, const char* name, int32_t difficulty);

    int32_t GetCount() const { return int32_t(m_sets.size()); }
    // The set of an index; set 0 for an index below 0 or past the list.
    AIXMLTemplateParams& GetTemplate(int32_t index);
    const AIXMLTemplateParams& GetTemplate(int32_t index) const;

    // The section in the slot of the mood (a bot's high-level state) of the set, or set 0's when
    // the set has none; null only for a mood past AIMOOD_ALERTED.
    template <class Record>
    const Record* GetSection(int32_t index, uint32_t mood, std::unique_ptr<Record> AIMoodParams::*slot) const
    {
        if (mood >= AIMOOD_COUNT) return nullptr;
        if (const Record* own = (GetTemplate(index).moods[mood].*slot).get()) return own;
        return (m_sets.front()->moods[mood].*slot).get();
    }

    // A script's change of one value of the set: `name` is "main.<key>", "<mood>.<section>.<key>"
    // or "<mood>.<module key>", `value` the text to convert. Nothing changes unless AIXP_DONE.
    static AIXMLParamResult SetXMLParameter(AIXMLTemplateParams* set, const char* name, const char* value);

    // The game's instance, made (with set 0) on first use.
    static AIXMLParameters& Global();
    // Deletes the game's instance and every set; the next `Global` starts again from set 0.
    static void ResetGlobal();

private:
    void ReadMood(AIMoodParams& mood, const XMLElement& element, uint32_t module) const;

    std::vector<std::unique_ptr<AIXMLTemplateParams>> m_sets;
    // The difficulty / 8 of the set being read, where its ranges are taken.
    float m_range_position = 0.5f;
};
