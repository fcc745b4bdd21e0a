// GuiAnimation.h: GUI animations (`GuiAnimation`) and their playing instances
// (`GuiAnimationInstance`).
//
//   <animation name="title_in" on_eof="landed">
//     <key time="0" position="-900,90" color="00e8b84a"/>
//     <key time="0.6" position="0c,90" color="ffe8b84a" on_keyframe_event="flash"/>
//   </animation>
//   <text name="title" play_animation="title_in" .../>
//
// An animation is a list of keys, each a time and values for some attributes of an area
// (position, size, size adjustment, offset, texture rectangles, colours, text and shadow colours,
// font sizes, rotation, visibility). An area plays it through an instance: every frame the
// instance interpolates each animated attribute between the keys around its time and the area
// sets the value through its ordinary attributes. Keys may fire page events. An animation ends
// at its largest key time (a looping one starts again); one that loops but has no length ends as
// a one-shot. Keys are expected in ascending time; nothing sorts them.
//
// An animation may instead name a skeletal animation file ("gui\animations\<name>.ani"): the
// animated camera of 3-D menus reads its camera, page plane and plane size nodes from it. The clip
// is held only while the animation's memory class says so (`Gui::UpdateResources` calls `Reload`
// and `Forget`, through the animation manager); an instance started without the clip held ends at
// its first advance. An instance with a video follows the video instead of the clock: the clip's
// position is its length times the share of the video's frames shown. Main thread (pages are built
// on the post-initialisation task before they are published).
#pragma once

#include <memory>
#include <vector>

#include "files/SPtrReference.h"
#include "gui/GuiElement.h"
#include "gui/GuiVariable.h"

class asAnimation;
class asAnimationInstance;
class GuiArea;
class GuiEvent;
class GuiPage;
class GuiVideo;
class XMLElement;

struct GuiKeyframe {
    float time = 0.0f;
    GuiVariable value;
};

struct GuiKeyframeEvent {
    float time = 0.0f;
    std::unique_ptr<char[]> event_name;
};

class GuiAnimation : public GuiElement {
public:
    static constexpr uint32_t KEY_FILE_NAME = GuiKey("file_name");
    static constexpr uint32_t KEY_LOOPING = GuiKey("looping");
    static constexpr uint32_t KEY_PAUSABLE = GuiKey("pausable");
    static constexpr uint32_t KEY_MEMORY_CLASS = GuiKey("memory_class");
    static constexpr uint32_t KEY_ON_EOF = GuiKey("on_eof");

    explicit GuiAnimation(GuiPage* page = nullptr);
    ~GuiAnimation() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;

    // Reading the keys of a page file: begin, each "key" element, end.
    void BeginKeyframeParsing();
    void InsertKeyframe(XMLElement* key);
    void EndKeyframeParsing();
    // Parses one key attribute's text into the value type its key animates; false when the key
    // is not animated or the text does not parse.
    static bool ParseKeyValue(uint32_t key, const char* text, GuiVariable& out);

    // The skeletal clip's length when a file is named (0 while the clip is not held), else the
    // keyframe length (the largest key time; -1 before any key).
    float GetLength() const;
    // The largest key time (-1 before any key), whatever the animation plays.
    float GetKeyframeLength() const { return m_length; }
    // The skeletal clip held (empty without a file or while its memory class keeps it out).
    const SPtrReference<asAnimation>& GetAnimation() const { return m_skeletal; }
    // Loads the named file through the animation manager when it is not held; marks a held clip to
    // be destroyed on release and lets it go.
    void Reload();
    void Forget();
    bool IsASAnimation() const { return m_file_name != nullptr; }
    const char* GetFileName() const { return m_file_name.get(); }
    bool IsLooping() const { return m_looping; }
    bool IsPausable() const { return m_pausable; }
    uint32_t GetMemoryClass() const { return m_memory_class; }
    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }
    // Runs the end event with the animation; false when none is set.
    bool OnEventEOF();

    int32_t GetAttributeCount() const { return int32_t(m_attributes.size()); }
    const std::vector<uint32_t>& GetAttributes() const { return m_attributes; }
    const std::vector<GuiKeyframe>& GetKeyframes(int32_t attribute) const { return m_keyframes[size_t(attribute)]; }
    // The times of an attribute's keyframes, side by side (searched every frame).
    const std::vector<float>& GetKeyTimes(int32_t attribute) const { return m_key_times[size_t(attribute)]; }
    // Whether every attribute's key times ascend (equal times allowed).
    bool KeysAscend() const { return m_keys_ascend; }
    // Counts the readings of the keys (an instance's remembered keys are of one reading).
    uint32_t GetGeneration() const { return m_generation; }
    const std::vector<GuiKeyframeEvent>& GetKeyframeEvents() const { return m_events; }

private:
    std::unique_ptr<char[]> m_file_name;
    SPtrReference<asAnimation> m_skeletal;
    bool m_looping = false;
    bool m_pausable = true;
    GuiEvent* m_on_eof = nullptr;
    uint32_t m_memory_class = 2;
    GuiPage* m_page = nullptr;
    std::vector<uint32_t> m_attributes;
    std::vector<std::vector<GuiKeyframe>> m_keyframes;
    std::vector<std::vector<float>> m_key_times;
    bool m_keys_ascend = true;
    uint32_t m_generation = 0;
    float m_length = -1.0f;
    std::vector<GuiKeyframeEvent> m_events;
    // The keys read so far (one animation is read at a time): their values in document order, with
    // each value's attribute.
    std::vector<uint32_t> m_parsed_keys;
    std::vector<GuiKeyframe> m_parsed_values;
};

class GuiAnimationInstance {
public:
    GuiAnimationInstance();
    ~GuiAnimationInstance();
    GuiAnimationInstance(const GuiAnimationInstance&) = delete;
    GuiAnimationInstance& operator=(const GuiAnimationInstance&) = delete;

    // A skeletal animation gets an instance of its clip (none while the clip is not held).
    void Initialize(GuiAnimation* animation, GuiArea* area, GuiVideo* video);
    void Play();
    void Stop() { m_playing = false; }
    void AdvanceTime(float dt);
    // The interpolated value of the animation's attribute `index` now; false for a skeletal
    // animation, an index outside the attributes, or keys whose types (or unit masks) differ.
    bool GetAttributeValue(int32_t index, GuiVariable& out) const;
    // The keys around `time` of attribute `index` (both the same key outside the keys' span).
    void FindNearestKeyframes(int32_t index, float time, const GuiKeyframe*& k0, const GuiKeyframe*& k1) const;
    static bool InterpolateAttribute(const GuiVariable& a, const GuiVariable& b, float t, GuiVariable& out);

    // A pair of keys and the times [from, to) for which it is the pair around the time (none when
    // `from` is not below `to`).
    struct KeySpan {
        float from = 0.0f;
        float to = 0.0f;
        const GuiKeyframe* k0 = nullptr;
        const GuiKeyframe* k1 = nullptr;
    };

    GuiAnimation* GetAnimation() const { return m_animation; }
    asAnimationInstance* GetAnimationInstance() const { return m_skeletal.get(); }
    GuiArea* GetArea() const { return m_area; }
    GuiVideo* GetVideo() const { return m_video; }
    float GetTime() const { return m_time; }
    bool IsPlaying() const { return m_playing; }

private:
    // Fires the keyframe event whose interval holds the time, once per pass.
    void RunEvents();

    // The clip's position from the video's frame, or from the clock.
    void AdvanceSkeletal(float dt);

    GuiAnimation* m_animation = nullptr;
    std::unique_ptr<asAnimationInstance> m_skeletal;
    GuiArea* m_area = nullptr;
    GuiVideo* m_video = nullptr;
    float m_time = 0.0f;
    bool m_playing = false;
    int32_t m_last_event = -1;
    // The spans of the attributes: in the instance for the usual few attributes (each frame reads
    // them beside the clock, with no block of their own to fetch), in `m_more_spans` past that.
    KeySpan* Spans() const { return m_span_count <= kInlineSpans ? m_inline_spans : m_more_spans.data(); }

    // Per attribute, the keys found at the last look and the times they answer for, so that the
    // frames within one pair of keys need no search.
    static constexpr size_t kInlineSpans = 6;
    mutable KeySpan m_inline_spans[kInlineSpans];
    mutable std::vector<KeySpan> m_more_spans;
    mutable size_t m_span_count = 0;
    mutable uint32_t m_spans_generation = 0;
};
