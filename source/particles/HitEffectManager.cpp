// The hit effect manager: effect types from XML, the instant part of a hit and the running effects.
#include "particles/HitEffectManager.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "files/XMLClass.h"
#include "files/XMLElement.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "objects/BaseObject.h"
#include "objects/DamageInfo.h"
#include "objects/TransformObject.h"
#include "particles/EffectManager.h"

// Created by the first GetInstance call and set back to null by DeleteInstance, so a later
// GetInstance starts with a fresh manager.
HitEffectManager* HitEffectManager::s_instance = nullptr;

namespace {

using Type = HitEffectManager::HitEffectType;

// The position in this array is the index into texts and has_text, so the order has to match the
// TEXT constants of HitEffectType.
constexpr const char* kTextAttributes[Type::TEXT_COUNT] = {
    "damage_texture_0", "damage_texture_1", "damage_texture_2", "scratch_left", "scratch_right", "scratch_show_event_left",
    "scratch_show_event_right", "kick_animation_category_left", "kick_animation_category_right"};

void ReadFloat(const XMLElement& e, const char* name, float& value) { e.GetAttributeValue(name, value); }

std::unique_ptr<Type> ReadType(const XMLElement& e)
{
    auto type = std::make_unique<Type>();
    for (int i = 0; i < Type::TEXT_COUNT; ++i) {
        if (const XMLAttribute* attribute = e.GetAttribute(kTextAttributes[i]); attribute && attribute->GetValue()) {
            type->texts[i] = attribute->GetValue();
            // Kept apart from the text so that an attribute present but empty still counts as
            // given.
            type->has_text[i] = true;
        }
    }
    // Only the checksum of the name is kept. AddHitEffect hashes its argument with the same
    // function, so lookups compare numbers, not text.
    if (const XMLAttribute* name = e.GetAttribute("name"); name && name->GetValue()) type->key = CalcStringCRC32(name->GetValue());
    ReadFloat(e, "speed_modifier", type->speed_modifier);
    ReadFloat(e, "speed_modifier_duration", type->speed_duration);
    ReadFloat(e, "speed_modifier_blend_in", type->speed_blend_in);
    ReadFloat(e, "speed_modifier_blend_out", type->speed_blend_out);
    ReadFloat(e, "motion_blur_strength", type->blur_strength);
    ReadFloat(e, "motion_blur_duration", type->blur_duration);
    ReadFloat(e, "motion_blur_blend_in", type->blur_blend_in);
    ReadFloat(e, "motion_blur_blend_out", type->blur_blend_out);
    ReadFloat(e, "fov_kick_amplitude", type->fov_kick_amplitude);
    ReadFloat(e, "fov_kick_duration", type->fov_kick_duration);
    e.GetAttributeValue("show_damage_bars", type->show_damage_bars);
    // The three parts run side by side, so the longest one sets the life of the effect. A kick of
    // 0.3, a blur of 0.2 + 0.1 + 0.1 and a speed change of 1 + 0.25 + 0.5 give 1.75, after which
    // AdvanceTime drops the entry.
    type->total_duration = std::max({type->fov_kick_duration, type->blur_duration + type->blur_blend_in + type->blur_blend_out,
                                     type->speed_duration + type->speed_blend_in + type->speed_blend_out});
    return type;
}

}  // namespace

HitEffectManager* HitEffectManager::GetInstance()
{
    if (!s_instance) s_instance = new HitEffectManager();
    return s_instance;
}

void HitEffectManager::DeleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void HitEffectManager::ParseXmlElement(const XMLElement* root)
{
    // Comes first so that no effect from before the load keeps running and no scratch area stays
    // on screen, even when root is null.
    Reset();
    if (!root) return;
    for (const XMLElement* e = root->GetFirstElement(); e; e = e->GetNextElement())
        if (e->GetName() && std::strcmp(e->GetName(), "effect_type") == 0) m_types.push_back(ReadType(*e));
}

bool HitEffectManager::LoadFile(const char* path)
{
    XMLFileObject file(path, false);
    const XMLClass* xml = file.GetXML();
    // A file that cannot be read returns before ParseXmlElement, so the present types and running
    // effects stay untouched.
    if (!xml) {
        LOG("hit effects: \"%s\" not read", path);
        return false;
    }
    ParseXmlElement(xml);
    LOG("hit effects: %d types from \"%s\"", int(m_types.size()), path);
    return true;
}

void HitEffectManager::Reset()
{
    m_running.clear();
    tvk::HitEffectHost* host = tvk::HitEffectHost::Installed();
    // Areas stay null until LookUpScratches has found them, so types that never showed a scratch
    // are passed over. Without a host only the running list is cleared.
    for (auto& type : m_types)
        for (void* area : type->areas)
            if (area && host) host->HideArea(area);
}

void HitEffectManager::LookUpScratches(HitEffectType& type)
{
    tvk::HitEffectHost* host = tvk::HitEffectHost::Installed();
    // The search happens at a hit, not at load time, and ends for good once one of the four items
    // is found; any still missing then stay null, which AddHitEffect checks for.
    if (type.looked_up || !host) return;
    type.areas[0] = host->FindHudArea(type.texts[Type::SCRATCH_LEFT].c_str());
    type.areas[1] = host->FindHudArea(type.texts[Type::SCRATCH_RIGHT].c_str());
    type.events[0] = host->FindHudEvent(type.texts[Type::SCRATCH_EVENT_LEFT].c_str());
    type.events[1] = host->FindHudEvent(type.texts[Type::SCRATCH_EVENT_RIGHT].c_str());
    // The page "hud" may not exist yet: look again at the next hit until something is found.
    type.looked_up = type.areas[0] || type.areas[1] || type.events[0] || type.events[1];
}

void HitEffectManager::AddHitEffect(const char* name, DamageInfo& hit) { AddHitEffect(CalcStringCRC32(name ? name : ""), hit); }

// Splits a hit into what happens at once (blur, damage bars, scratch, hit move) and what lasts
// (speed change and view kick), which goes into m_running for AdvanceTime. An unknown key does
// nothing at all.
void HitEffectManager::AddHitEffect(uint32_t key, DamageInfo& hit)
{
    auto found = std::find_if(m_types.begin(), m_types.end(), [&](const auto& t) { return t->key == key; });
    if (found == m_types.end()) return;
    HitEffectType& type = **found;
    // The entry points at the type itself, so the type must live as long as the entry. Each hit
    // adds its own entry, and the same type can run several times over.
    m_running.push_back(RunningEffect{&type, 0.0f, 1});

    // Up to three segments laid end to end: blend in 0.1, duration 0.5 and blend out 0.2 give a
    // rise over 0 to 0.1, a hold to 0.6 and a fall to 0.8. A blend of zero length is left out.
    if (type.blur_duration > 0.0f && type.blur_strength > 0.0f) {
        EffectManager* effects = EffectManager::GetInstance();
        const float in = type.blur_blend_in;
        const float held = in + type.blur_duration;
        if (in > 0.0f) effects->AddMotionBlur(0, 0.0f, in, 0.0f, type.blur_strength);
        effects->AddMotionBlur(0, in, held, type.blur_strength, type.blur_strength);
        if (type.blur_blend_out > 0.0f) effects->AddMotionBlur(0, held, held + type.blur_blend_out, type.blur_strength, 0.0f);
    }

    tvk::HitEffectHost* host = tvk::HitEffectHost::Installed();
    // Non-null only when a host is installed, which is why the blocks that test player use host
    // without testing it again.
    BaseObject* player = host && host->IsPlayer(hit.GetHitObject()) ? hit.GetHitObject() : nullptr;
    if (player && type.show_damage_bars) host->SetDamageBars(player, hit.GetSource(), hit.GetDamage());
    bool left = false;
    // A hit direction pointing towards the player's right counts as a hit on the left side. A dot
    // product of exactly zero, a player without a controller or one that is no TransformObject
    // falls to the right.
    if (player && host->HasController(player))
        if (auto* placed = dynamic_cast<TransformObject*>(player)) left = mtDot(placed->GetRightVector(), hit.GetDirection()) > 0.0f;
    // Matches the order in which LookUpScratches fills areas and events: 0 is left, 1 is right.
    const int side = left ? 0 : 1;

    if (type.has_text[Type::SCRATCH_LEFT] && host) {
        LookUpScratches(type);
        void* area = type.areas[side];
        void* event = type.events[side];
        // An area still showing is left to finish; its event is not started again by a second hit.
        if (area && event && !host->IsAreaShowing(area)) host->RunEvent(event, area);
    }
    if (player) {
        // The sided categories are used only when both are given; with one missing, either side
        // gets the general "hit" category.
        const bool both = type.has_text[Type::KICK_LEFT] && type.has_text[Type::KICK_RIGHT];
        const char* category = both ? type.texts[left ? Type::KICK_LEFT : Type::KICK_RIGHT].c_str() : "hit";
        auto* source = dynamic_cast<TransformObject*>(hit.GetSource());
        // The cast also yields null when there is no source object, and the position recorded in
        // the hit is used then.
        host->StartHitMove(player, category, source ? source->GetPosition() : hit.GetSourcePosition());
    }
}

// Ages every running effect, then hands the host one speed factor, the mean over the effects still
// changing speed: two held modifiers of 0.5 and 0.8 give 0.65. Effects past their speed part, or
// without a modifier, do not count in the mean.
void HitEffectManager::AdvanceTime(float step)
{
    float speed_sum = 0.0f;
    int contributions = 0;
    for (RunningEffect& effect : m_running) {
        const HitEffectType& type = *effect.type;
        effect.elapsed += step;
        const float t = effect.elapsed;
        const float in = type.speed_blend_in;
        const float held = in + type.speed_duration;
        if (t < held + type.speed_blend_out && type.speed_modifier > 0.0f) {
            // Neither division below can meet a zero: t < in needs a blend in above zero, and t >=
            // held inside this window needs a blend out above zero.
            float factor = 1.0f;
            if (t < in) factor = t / in;
            else if (t >= held) factor = 1.0f - (t - held) / type.speed_blend_out;
            speed_sum += factor * type.speed_modifier;
            ++contributions;
        }
        if (t < type.fov_kick_duration && type.fov_kick_amplitude > 0.0f) {
            // Flipping on each call makes the view swing to both sides, starting with the negative
            // one as entries begin at 1. The swing fades in a straight line: amplitude 4 and
            // duration 0.4 give -3 when the first step is 0.1.
            effect.kick_sign = -effect.kick_sign;
            const float fade = (type.fov_kick_duration - t) / type.fov_kick_duration;
            EffectManager::GetInstance()->AddFOVAdditiveOneFrame(0, type.fov_kick_amplitude * fade * float(effect.kick_sign));
        }
    }
    // Removal waits until the loop is done, because erasing inside it would invalidate the
    // iteration.
    std::erase_if(m_running, [](const RunningEffect& e) { return e.elapsed > e.type->total_duration; });
    // Sent on every call, even with nothing running, so that 1.0 brings back normal speed after
    // the last effect ends.
    if (tvk::HitEffectHost* host = tvk::HitEffectHost::Installed())
        host->SetSpeedFactor(contributions > 0 ? speed_sum / float(contributions) : 1.0f);
}
