/*
 * Turns the key elements of a GUI page into one track of typed values per attribute, and plays
 * those tracks, or a skeletal clip, over time. Reading has a fixed order: BeginKeyframeParsing,
 * InsertKeyframe for each key, then EndKeyframeParsing, which groups the flat lists by attribute
 * and raises the generation. An instance is bound by Initialize, started by Play and moved by
 * AdvanceTime; GetAttributeValue then finds the pair of keys around the time and mixes their
 * values. Instances remember raw pointers into the animation's key vectors, and the generation
 * tells them when those pointers are stale.
 */
#include "gui/GuiAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>

#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "files/AnimationManager.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/MediaPlayer.h"
#include "gui/GuiArea.h"
#include "gui/GuiEvent.h"
#include "gui/GuiLayout.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"
#include "gui/GuiVideo.h"

namespace {

constexpr uint32_t KEY_TIME = GuiKey("time");
constexpr uint32_t KEY_ON_KEYFRAME_EVENT = GuiKey("on_keyframe_event");
constexpr float kDegreesToRadians = 0.017453293005625408f;
// Key angles are accepted from -36000 to 36000 degrees, a hundred full turns each way, the same
// bound GuiArea sets on its rotation and rotation_delta texts.
constexpr float kMaxDegrees = 36000.0f;
constexpr const char* kSkeletalPath = "gui\\animations\\%s.ani";
constexpr size_t kPathSize = 260;
// The animation manager's level of the GUI's skeletal clips (no level load releases them: their
// memory classes do).
constexpr uint32_t kSkeletalClipLevel = 2;

// How each animated attribute's key values are read.
enum class KeyType { Color, UV, Bool, Scale, FontSize, Position, Size, Angle, Vector2 };
struct AnimatedAttribute {
    uint32_t key;
    KeyType type;
};
// Searched from the top by ParseKeyValue. The type given here fixes which kind of GuiVariable a
// key's value becomes, and MixValues refuses two values of different kinds. A key attribute that
// is missing from the table is logged and dropped by InsertKeyframe.
constexpr AnimatedAttribute kAnimated[] = {
    {GuiKey("color"), KeyType::Color},
    {GuiKey("color_h"), KeyType::Color},
    {GuiKey("color_d"), KeyType::Color},
    {GuiKey("border_color"), KeyType::Color},
    {0x0AF4BC1C, KeyType::Color},  // highlighted border colour
    {0x0342F037, KeyType::Color},  // disabled border colour
    {GuiKey("text_color"), KeyType::Color},
    {GuiKey("text_color_h"), KeyType::Color},
    {GuiKey("text_color_d"), KeyType::Color},
    {GuiKey("text_shadow"), KeyType::Color},
    {GuiKey("text_shadow_h"), KeyType::Color},
    {GuiKey("text_shadow_d"), KeyType::Color},
    {GuiKey("uv"), KeyType::UV},
    {GuiKey("uv_h"), KeyType::UV},
    {GuiKey("uv_d"), KeyType::UV},
    {GuiKey("visible"), KeyType::Bool},
    {GuiKey("size_delta"), KeyType::Scale},
    {GuiKey("font_size"), KeyType::FontSize},
    {GuiKey("font_size_h"), KeyType::FontSize},
    {GuiKey("position"), KeyType::Position},
    {GuiKey("position_h"), KeyType::Position},
    {GuiKey("size"), KeyType::Size},
    {GuiKey("size_h"), KeyType::Size},
    {GuiKey("rotation"), KeyType::Angle},
    {GuiKey("rotation_delta"), KeyType::Angle},
    {GuiKey("position_delta"), KeyType::Vector2},
};
// Pins the hashes at compile time: a change to GuiKey that altered them would stop the build.
static_assert(GuiKey("text_color") == 0x3CD1EABD && GuiKey("text_color_h") == 0x15497D84 &&
              GuiKey("text_color_d") == 0x1CFF31AF);
static_assert(GuiKey("text_shadow") == 0x2244B0AA && GuiKey("text_shadow_h") == 0x9B745F6D &&
              GuiKey("text_shadow_d") == 0x92C21346);
static_assert(GuiKey("font_size") == 0x6245B47F && GuiKey("font_size_h") == 0x6056EA2F);


}  // namespace

// ---- GuiAnimation ------------------------------------------------------------------------------

GuiAnimation::GuiAnimation(GuiPage* page) : m_page(page) {}

GuiAnimation::~GuiAnimation() = default;

float GuiAnimation::GetLength() const
{
    if (!IsASAnimation()) return GetKeyframeLength();
    return m_skeletal.isNull() ? 0.0f : m_skeletal->GetAnimationLength();
}

void GuiAnimation::Reload()
{
    // Does nothing while the clip is held, so repeated calls are harmless. A failed load leaves
    // the reference empty, and the next call tries again and logs again.
    if (!IsASAnimation() || !m_skeletal.isNull()) return;
    if (AnimationManager* clips = AnimationManager::getInstance())
        m_skeletal = clips->load(m_file_name.get(), kSkeletalClipLevel, false);
    if (m_skeletal.isNull()) LOG("GUI: animation file \"%s\" not loaded", m_file_name.get());
}

void GuiAnimation::Forget()
{
    if (!IsASAnimation() || m_skeletal.isNull()) return;
    // The mark has to come first: once the reference is reset, this object has no pointer left
    // through which to set it.
    m_skeletal->SetDestroy(true);
    m_skeletal.reset();
}

// The animation's own attributes take text alone: any other kind of value leaves text null and
// their cases return false. Keys not listed go on to GuiElement with the value unchanged.
bool GuiAnimation::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    bool flag = false;
    switch (key) {
    case KEY_FILE_NAME: {
        if (!text) return false;
        char path[kPathSize];
        // The whole path is stored, not the bare name. snprintf cuts a path that would need more
        // than 260 bytes with its terminator. Once a name is set, IsASAnimation is true and the
        // keyframe tracks are no longer played.
        std::snprintf(path, sizeof path, kSkeletalPath, text);
        m_file_name = tvk::GuiCopy(path);
        return true;
    }
    // The comma expression stores the flag and yields true; text that does not parse stops at the
    // && and leaves the member as it was.
    case KEY_LOOPING: return text && guiParseBool(text, flag) && (m_looping = flag, true);
    case KEY_PAUSABLE: return text && guiParseBool(text, flag) && (m_pausable = flag, true);
    case KEY_MEMORY_CLASS: {
        if (!text) return false;
        uint32_t classes = 0;
        const bool known = guiParseMemoryClass(text, classes);
        m_memory_class = classes;
        return known;
    }
    case KEY_ON_EOF:
        if (!text) return false;
        // Looked up once and kept as a plain pointer, so the page must keep its events for as long
        // as this animation may end. Without a page it is null and OnEventEOF returns false.
        m_on_eof = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    default: return GuiElement::SetAttributeVar(key, value, read_only);
    }
}

bool GuiAnimation::OnEventEOF()
{
    if (!m_on_eof) return false;
    m_on_eof->Run(this);
    return true;
}

void GuiAnimation::BeginKeyframeParsing()
{
    // InsertKeyframe can only raise this, so -1 means that no key has been read, while a single
    // key at time 0 gives a length of 0.
    m_length = -1.0f;
    m_parsed_keys.clear();
    m_parsed_values.clear();
}

// Finds the key in kAnimated and hands the text to the parser of its type. Each setter stands
// behind the parser's &&, so out is written only on success.
bool GuiAnimation::ParseKeyValue(uint32_t key, const char* text, GuiVariable& out)
{
    if (!text) return false;
    for (const AnimatedAttribute& a : kAnimated) {
        if (a.key != key) continue;
        // A "*" component keeps what the temporary holds: 0.
        VECTOR2 v2(0.0f, 0.0f);
        VECTOR4 v4(0.0f, 0.0f, 0.0f, 0.0f);
        // The parser fills the mask, which is stored with the components: MixValues needs it to
        // tell whether two keys use the same units.
        uint16_t mask = 0;
        uint32_t word = 0;
        float number = 0.0f;
        bool flag = false;
        switch (a.type) {
        case KeyType::Color: return guiParseHex(text, word) && (out.SetColor(word), true);
        case KeyType::UV: return guiParseUV(text, v4, mask) && (out.SetVECTOR4Mask(v4, mask), true);
        case KeyType::Bool: return guiParseBool(text, flag) && (out.SetBool(flag), true);
        case KeyType::Scale: return guiParseScale(text, v2, mask) && (out.SetVECTOR2Mask(v2, mask), true);
        case KeyType::FontSize: return guiParseFontSize(text, number) && (out.SetFloat(number), true);
        case KeyType::Position: return guiParsePosition(text, v2, mask) && (out.SetVECTOR2Mask(v2, mask), true);
        case KeyType::Size: return guiParseSize(text, v2, mask) && (out.SetVECTOR2Mask(v2, mask), true);
        case KeyType::Angle:
            // The range is checked in degrees, before the conversion: a text of 90 is stored as
            // about 1.5708 radians.
            return guiParseFloatRange(text, -kMaxDegrees, kMaxDegrees, number) &&
                   (out.SetAngle(number * kDegreesToRadians), true);
        case KeyType::Vector2: return guiParseVector2(text, v2) && (out.SetVECTOR2(v2), true);
        }
    }
    return false;
}

void GuiAnimation::InsertKeyframe(XMLElement* key)
{
    if (!key) return;
    float time = 0.0f;
    if (const XMLAttribute* t = key->GetAttribute("time"); t && t->GetValue()) time = float(std::atof(t->GetValue()));
    // A time that is no finite number counts as 0: the keys' span stays a number.
    if (!std::isfinite(time)) time = 0.0f;
    m_length = std::max(m_length, time);
    if (const XMLAttribute* e = key->GetAttribute("on_keyframe_event"); e && e->GetValue()) {
        GuiKeyframeEvent event;
        event.time = time;
        event.event_name = tvk::GuiCopy(e->GetValue());
        m_events.push_back(std::move(event));
    }
    for (XMLAttribute* a = key->GetFirstAttribute(); a; a = a->GetNextAttribute()) {
        if (!a->GetName()) continue;
        const uint32_t hash = CRC32NoCase(a->GetName());
        if (hash == KEY_TIME) continue;
        GuiKeyframe frame;
        frame.time = time;
        // The event attribute was taken above, so it is passed over without a log line. A bad
        // attribute costs only itself; the rest of the key is still read.
        if (hash == KEY_ON_KEYFRAME_EVENT || !ParseKeyValue(hash, a->GetValue(), frame.value)) {
            if (hash != KEY_ON_KEYFRAME_EVENT) LOG("GUI: animation key attribute \"%s\" skipped", a->GetName());
            continue;
        }
        // The two lists grow together: entry i of one names the attribute of entry i of the other,
        // and EndKeyframeParsing relies on that.
        m_parsed_keys.push_back(hash);
        m_parsed_values.push_back(std::move(frame));
    }
}

void GuiAnimation::EndKeyframeParsing()
{
    m_attributes.clear();
    m_keyframes.clear();
    m_key_times.clear();
    // Attributes are numbered by first appearance: two keys that each hold position and color give
    // position 0 and color 1, with two frames in each track. Every number comes from a parsed
    // entry, so no track ends up empty.
    for (uint32_t key : m_parsed_keys)
        if (std::find(m_attributes.begin(), m_attributes.end(), key) == m_attributes.end()) m_attributes.push_back(key);
    m_keyframes.resize(m_attributes.size());
    m_key_times.resize(m_attributes.size());
    for (size_t i = 0; i < m_parsed_keys.size(); ++i) {
        const size_t index = size_t(std::find(m_attributes.begin(), m_attributes.end(), m_parsed_keys[i]) -
                                    m_attributes.begin());
        // The time must be copied before the frame is moved away on the next line. Both vectors
        // use the same index for the same key.
        m_key_times[index].push_back(m_parsed_values[i].time);
        m_keyframes[index].push_back(std::move(m_parsed_values[i]));
    }
    m_parsed_keys = {};
    m_parsed_values = {};
    // Instances compare this number in GetAttributeValue and drop the key pointers they took from
    // the old tracks.
    ++m_generation;
    // Equal neighbouring times pass. One unsorted track clears the flag for the whole animation,
    // and then each look at any of its attributes searches again.
    m_keys_ascend = std::all_of(m_key_times.begin(), m_key_times.end(), [](const std::vector<float>& times) {
        return std::is_sorted(times.begin(), times.end());
    });
}

// ---- GuiAnimationInstance ----------------------------------------------------------------------

GuiAnimationInstance::GuiAnimationInstance() = default;

// Defined here because the header only forward-declares asAnimationInstance, and unique_ptr needs
// the complete type to delete it.
GuiAnimationInstance::~GuiAnimationInstance() = default;

// Binds the instance without starting it, so Play must follow. The three pointers are borrowed,
// not owned. For a skeletal clip the looping flag is read here once; keyframe playback reads it
// again whenever the end is reached.
void GuiAnimationInstance::Initialize(GuiAnimation* animation, GuiArea* area, GuiVideo* video)
{
    m_animation = animation;
    m_area = area;
    m_video = video;
    m_playing = false;
    // A count of 0 differs from that of any animation with attributes, so the next
    // GetAttributeValue resets the spans even if the new animation happens to have the same
    // generation as the old one.
    m_span_count = 0;
    m_more_spans.clear();
    m_skeletal.reset();
    if (animation && animation->IsASAnimation() && !animation->GetAnimation().isNull())
        m_skeletal = std::make_unique<asAnimationInstance>(animation->GetAnimation(), animation->IsLooping());
}

void GuiAnimationInstance::Play()
{
    if (m_skeletal) {
        m_skeletal->SetTimePos(0.0f);
        m_skeletal->PlayAnimation();
    } else {
        m_time = 0.0f;
    }
    // RunEvents accepts only an index above this one, so -1 lets the first event fire again.
    m_last_event = -1;
    m_playing = true;
}

void GuiAnimationInstance::AdvanceSkeletal(float dt)
{
    if (!m_skeletal) {
        // The clip was not held when the instance started: nothing to play.
        m_playing = false;
        return;
    }
    if (m_video) {
        // The video's own end ends the animation (through the GUI), not the clip's.
        MediaPlayer* player = m_video->GetMediaPlayer();
        const float length = m_skeletal->GetLength();
        // Without a player there is no frame to follow: the clip is put at its end and the
        // instance stops at once.
        if (!player) {
            m_skeletal->SetTimePos(length);
            m_playing = false;
            return;
        }
        const int32_t count = player->GetFrameCount();
        // Frame 50 of 200 gives a share of 0.25, so a clip of length 4 stands at 1. A count of 0
        // or less gives 0 instead of a division by zero, and the min below holds a frame number
        // past the count at the clip's end.
        const float share = count > 0 ? float(player->GetFrame()) / float(count) : 0.0f;
        m_skeletal->SetTimePos(std::min(length * share, length));
        return;
    }
    m_skeletal->AdvanceTime(dt);
    if (m_skeletal->IsStopped()) m_playing = false;
}

void GuiAnimationInstance::AdvanceTime(float dt)
{
    if (!m_playing || !m_animation) return;
    if (m_animation->IsASAnimation()) {
        AdvanceSkeletal(dt);
        return;
    }
    m_time += dt;
    // Runs before the wrap below, so an event at the very end still meets a time that reaches it:
    // with a length of 1 and an event at 1, a step from 0.95 to 1.05 fires it.
    if (!m_animation->GetKeyframeEvents().empty()) RunEvents();
    const float length = m_animation->GetKeyframeLength();
    if (m_time >= length) {
        // A loop needs a length: one of 0 or less ends as a one-shot does.
        if (m_animation->IsLooping() && length > 0.0f) {
            // Keeps the overshoot, so a loop loses no time: 1.3 in a length of 1.25 goes on at
            // 0.05.
            m_time = std::fmod(m_time, length);
        } else {
            // Standing exactly at the end lets GuiArea::UpdateAnimation, which sets the attributes
            // after this call, apply the end values before it drops the instance.
            m_time = length;
            m_playing = false;
        }
        m_last_event = -1;
    }
}

// An event's interval runs from its time to the next event's time, and the last one's has no end.
// Only the event whose interval holds the present time is run: with events at 0.1 and 0.2, a step
// from 0.05 to 0.25 runs the second alone.
void GuiAnimationInstance::RunEvents()
{
    const std::vector<GuiKeyframeEvent>& events = m_animation->GetKeyframeEvents();
    int32_t at = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        const bool after_start = m_time >= events[i].time;
        const bool before_next = i + 1 == events.size() || m_time < events[i + 1].time;
        if (after_start && before_next) {
            at = int32_t(i);
            break;
        }
    }
    if (at < 0 || at <= m_last_event) return;
    // Recorded before the look-up, so a name the page does not know is not looked up again on each
    // frame of the interval.
    m_last_event = at;
    GuiPage* page = m_area ? m_area->GetParentPage() : m_animation->GetParentPage();
    GuiEvent* event = page ? page->GetEvent(events[size_t(at)].event_name.get(), true) : nullptr;
    if (!event) return;
    if (m_area) event->Run(m_area);
    else event->Run(m_animation);
}

namespace {

// The keys around `time` (the same key twice outside their span): the first pair whose times
// hold it. With the keys in ascending order that pair is the only one holding the time, so the
// span of times it answers for comes with it; otherwise the span is empty.
GuiAnimationInstance::KeySpan FindKeySpan(const GuiAnimation& animation, int32_t index, float time)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::vector<GuiKeyframe>& keys = animation.GetKeyframes(index);
    const std::vector<float>& times = animation.GetKeyTimes(index);
    const size_t n = times.size();
    // This first value already serves a track of one key, which answers for all times. front()
    // needs a track with at least one key; GetAttributeValue checks that before it calls.
    GuiAnimationInstance::KeySpan span{-kInfinity, kInfinity, &keys.front(), &keys.front()};
    if (n > 1 && time < times[0]) {
        span.to = times[0];
    } else if (n > 1) {
        // With times 0, 0.6 and 1, a time of 0.3 finds the first pair, good for [0, 0.6), while 1
        // or more matches no pair and keeps the last key twice. Two keys at the same time hold
        // nothing between them, so the value jumps to the later one there.
        span = {times[n - 1], kInfinity, &keys.back(), &keys.back()};
        for (size_t j = 0; j + 1 < n; ++j) {
            if (times[j] <= time && time < times[j + 1]) {
                span = {times[j], times[j + 1], &keys[j], &keys[j + 1]};
                break;
            }
        }
    }
    // A start of infinity makes the span test in GetAttributeValue fail for every finite time, so
    // the pair is used once and searched anew.
    if (!animation.KeysAscend()) span.from = kInfinity;
    return span;
}

// Here t is the weight of b. Values of different types or with different unit masks have no
// meaningful middle, so they fail, as do types without a case; out is then left untouched.
[[gnu::always_inline]] inline bool MixValues(const GuiVariable& a, const GuiVariable& b, float t, GuiVariable& out)
{
    if (a.GetType() != b.GetType()) return false;
    const float s = 1.0f - t;
    switch (a.GetType()) {
    // A flag has no middle: a's value holds until t is 1, so in playback the flag changes when the
    // time reaches the next key.
    case GuiVariable::BOOL: out.SetBool(t != 1.0f ? a.GetBool() : b.GetBool()); return true;
    case GuiVariable::INT: out.SetInt(int32_t(s * float(a.GetInt()) + t * float(b.GetInt()))); return true;
    case GuiVariable::DWORD:
        // Mixed in double because a float cannot hold every integer above 16777216.
        out.SetDWORD(uint32_t(double(s) * double(a.GetDWORD()) + double(t) * double(b.GetDWORD())));
        return true;
    case GuiVariable::FLOAT: out.SetFloat(s * a.GetFloat() + t * b.GetFloat()); return true;
    case GuiVariable::ANGLE: out.SetAngle(s * a.GetAngle() + t * b.GetAngle()); return true;
    case GuiVariable::VEC2: {
        const VECTOR2 va = a.GetVECTOR2(), vb = b.GetVECTOR2();
        out.SetVECTOR2(VECTOR2(guiLerp(va.x, vb.x, t), guiLerp(va.y, vb.y, t)));
        return true;
    }
    case GuiVariable::VEC2_MASK: {
        VECTOR2 va, vb;
        uint16_t ma = 0, mb = 0;
        a.GetVECTOR2Mask(va, ma);
        b.GetVECTOR2Mask(vb, mb);
        if (ma != mb) return false;
        out.SetVECTOR2Mask(VECTOR2(guiLerp(va.x, vb.x, t), guiLerp(va.y, vb.y, t)), ma);
        return true;
    }
    case GuiVariable::VEC4_MASK: {
        VECTOR4 va, vb;
        uint16_t ma = 0, mb = 0;
        a.GetVECTOR4Mask(va, ma);
        b.GetVECTOR4Mask(vb, mb);
        if (ma != mb) return false;
        out.SetVECTOR4Mask(
            VECTOR4(guiLerp(va.x, vb.x, t), guiLerp(va.y, vb.y, t), guiLerp(va.z, vb.z, t), guiLerp(va.w, vb.w, t)), ma);
        return true;
    }
    case GuiVariable::COLOR: {
        uint32_t color = 0;
        // Each byte is mixed apart so that no channel carries into its neighbour: halfway from 0
        // to 255 is 127.5, stored as 127.
        for (int shift = 0; shift < 32; shift += 8) {
            const float ca = float((a.GetColor() >> shift) & 0xFF), cb = float((b.GetColor() >> shift) & 0xFF);
            // Truncated toward zero; a channel stays within its byte.
            const float mixed = std::clamp(s * ca + t * cb, 0.0f, 255.0f);
            color |= uint32_t(mixed) << shift;
        }
        out.SetColor(color);
        return true;
    }
    default: return false;
    }
}

}  // namespace

void GuiAnimationInstance::FindNearestKeyframes(int32_t index, float time, const GuiKeyframe*& k0,
                                                const GuiKeyframe*& k1) const
{
    const KeySpan span = FindKeySpan(*m_animation, index, time);
    k0 = span.k0;
    k1 = span.k1;
}

bool GuiAnimationInstance::GetAttributeValue(int32_t index, GuiVariable& out) const
{
    if (!m_animation || m_animation->IsASAnimation() || index < 0 || index >= m_animation->GetAttributeCount())
        return false;
    const size_t count = size_t(m_animation->GetAttributeCount());
    if (m_span_count != count || m_spans_generation != m_animation->GetGeneration()) {
        // A default span has equal ends, so no time falls inside it and the next look at each
        // attribute searches.
        std::fill(m_inline_spans, m_inline_spans + kInlineSpans, KeySpan{});
        // Six attributes fit the inline array and leave this vector empty; with seven, the vector
        // holds all seven.
        m_more_spans.assign(count > kInlineSpans ? count : 0, KeySpan{});
        // Must be set before Spans() is called below, which picks its array by this count.
        m_span_count = count;
        m_spans_generation = m_animation->GetGeneration();
    }
    KeySpan& found = Spans()[size_t(index)];
    if (!(m_time >= found.from && m_time < found.to)) {
        if (m_animation->GetKeyframes(index).empty()) return false;
        found = FindKeySpan(*m_animation, index, m_time);
    }
    const GuiKeyframe* k0 = found.k0;
    const GuiKeyframe* k1 = found.k1;
    const float span = k1->time - k0->time;
    // Outside the keys both pointers name the same key, so the span is 0 and t stays 0. Between
    // keys at 0.2 and 0.6, a time of 0.3 gives 0.25.
    const float t = span != 0.0f ? (m_time - k0->time) / span : 0.0f;
    return MixValues(k0->value, k1->value, t, out);
}

bool GuiAnimationInstance::InterpolateAttribute(const GuiVariable& a, const GuiVariable& b, float t, GuiVariable& out)
{
    return MixValues(a, b, t, out);
}
