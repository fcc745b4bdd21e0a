// wsFlashlight: the light's life, its placement and its flicker.
#include "weapons/wsFlashlight.h"

#include <algorithm>
#include <cstdio>

#include "actors/Actor.h"
#include "files/TextureManager.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "scene/SpotLight.h"
#include "weapons/wsInventory.h"
#include "world/World.h"

namespace flashlight {
namespace {

constexpr uint32_t kTextureLevel = 1;

// The list is built on first use, so a flashlight constructed during static initialisation already
// finds it ready. It refers to the flashlights without owning them.
std::vector<wsFlashlight*>& Flashlights()
{
    static std::vector<wsFlashlight*> list;
    return list;
}

}  // namespace
}  // namespace flashlight

wsFlashlight::wsFlashlight()
{
    SetType(OT_FLASHLIGHT);
    flashlight::Flashlights().push_back(this);
}

wsFlashlight::~wsFlashlight()
{
    // The light is given up before the flashlight leaves the list, while the object is still
    // whole.
    ReleaseLight();
    auto& list = flashlight::Flashlights();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void wsFlashlight::ReleaseLight()
{
    // Doing nothing without a light lets Switch, SwitchToItem, Reset and the destructor call this
    // freely, in any order.
    if (!m_light) return;
    if (World::IsDestructing()) {
        // The world deletes the lights it holds itself.
        m_light = nullptr;
        return;
    }
    World* world = World::GetWorld();
    // With a world the light is handed to its reset bin and not deleted on the spot; without one
    // nobody else would delete it.
    if (world) world->AddToResetBin(m_light);
    else delete m_light;
    m_light = nullptr;
}

void wsFlashlight::AdvanceTime(float dt)
{
    // The item's own update runs only while this is an item. The light is placed and flickers in
    // either case, as long as it exists.
    if (IsItem()) wsItem::AdvanceTime(dt);
    if (!m_light) return;
    UpdateTransform();
    UpdateIntesity(dt);
}

void wsFlashlight::SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    wsItem::SwitchToItem(position, rotation, velocity, actor);
    // A flashlight that becomes an item in the world goes out; it takes a new Switch(true) to
    // light it again.
    ReleaseLight();
}

void wsFlashlight::Reset()
{
    wsItem::Reset();
    ReleaseLight();
}

void wsFlashlight::ParseXMLElement(XMLElement* root)
{
    if (!root) return;
    // The editor waits for the texture, while the game loads it in the background. Switch hands
    // the texture to the light, so a change here does not reach one that is already lit.
    if (XMLAttribute* texture = root->GetAttribute("proj_texture")) {
        TextureManager* textures = TextureManager::getInstance();
        if (textures && texture->GetValue())
            m_proj_texture = g_is_editor_version ? textures->load(texture->GetValue(), flashlight::kTextureLevel, false)
                                                 : textures->loadAsync(texture->GetValue(), flashlight::kTextureLevel, 0, false);
    }
    if (XMLAttribute* color = root->GetAttribute("color")) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        // The trailing %c catches leftovers: "1,0.5,0" converts 3 fields and is taken, "1,0.5,0x"
        // converts 4 and "1,0.5" only 2, and both are refused.
        char end = 0;
        // Three numbers and nothing after them; anything else keeps the colour.
        if (color->GetValue() && std::sscanf(color->GetValue(), "%f,%f,%f%c", &r, &g, &b, &end) == 3)
            m_color = COLOR(r, g, b, 1.0f);
    }
    root->GetAttributeValue("intensity", m_intensity);
    // Angle and range are copied to the light in Switch, whereas intensity, height and right
    // offset are read at each update and so also affect a lit one.
    root->GetAttributeValue("angle", m_angle);
    root->GetAttributeValue("range", m_range);
    root->GetAttributeValue("height", m_height);
    root->GetAttributeValue("right_offset", m_right_offset);
    wsItem::ParseXMLElement(root);
}

bool wsFlashlight::PickUpItem(Actor* actor)
{
    // One flashlight an actor: a second stays where it lies.
    wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
    if (actor && !(inventory && inventory->GetFlashlight())) {
        DoPickUpItem(actor, true);
        PickUpItemEmitters();
    }
    // The result is true even when nothing was picked up, so it does not tell the caller whether
    // the actor now has the flashlight.
    return true;
}

void wsFlashlight::Switch(bool on)
{
    // Asking for the present state does nothing, which keeps a second light from replacing the
    // first. The off branch relies on IsSwitchedOn being true only while m_light is set.
    if (on == IsSwitchedOn()) return;
    if (!on) {
        // The light goes dark at once, before ReleaseLight passes it on.
        m_light->SetIntensity(0.0f);
        m_light->UpdateCurrentColor();
        ReleaseLight();
        return;
    }
    auto* light = static_cast<SpotLight*>(BaseObject::CreateRuntime(OT_SPOT_LIGHT));
    if (!light) return;
    m_light = light;
    light->SetColor(m_color);
    light->UpdateCurrentColor();
    light->SetAngle(m_angle);
    light->SetRange(m_range);
    light->SetTextureProjection(true);
    light->SetTexProjMap(m_proj_texture);
    light->SetFlashlight(true);
    light->SetDynamicLight(true);
    light->SetDistanceAttenuation(true);
    Actor* owner = GetOwnerActor();
    // Shadows are cast only for a local player's flashlight, not for those of other actors or one
    // without an owner.
    light->SetCastShadows(owner && owner->IsLocalPlayerInput());
    light->Initialize();
    if (World* world = World::GetWorld()) world->AddObjectToWorld(light, false);
    // Placement and brightness are set here so that the light does not wait for the next
    // AdvanceTime. The zero time step leaves the fresh steady timer as it is.
    UpdateTransform();
    m_flicker_state = FLICKER_STEADY;
    m_flicker_timer = kFirstSteadySeconds;
    UpdateIntesity(0.0f);
}

void wsFlashlight::UpdateTransform()
{
    Actor* owner = GetOwnerActor();
    if (!m_light || !owner) return;
    const VECTOR3& p = owner->GetPosition();
    const VECTOR3& d = owner->GetDirection();
    // The orientation follows the camera if the owner has one, but the position always comes from
    // the owner.
    MATRIX4 matrix = owner->GetCamera() ? owner->GetCamera()->GetCurrentMatrix() : owner->GetCurrentMatrix();
    // The sideways shift is (d.z, -d.x) in the horizontal plane. With an offset of 0.2, facing (0,
    // 0, 1) moves the light by +0.2 in x, and facing (1, 0, 0) by -0.2 in z. Looking steeply up or
    // down shortens the shift.
    matrix.SetTranslation(VECTOR3(p.x + d.z * m_right_offset, p.y + m_height, p.z - d.x * m_right_offset));
    m_light->SetCurrentMatrix(matrix);
}

// Alternates between a steady phase at full intensity and a flicker phase, each ending when the
// timer drops below zero and drawing the length of the next at random. While flickering, each call
// picks a new brightness, except for a dark gap.
void wsFlashlight::UpdateIntesity(float dt)
{
    const float u = g_global_rnd.UnitRand();
    m_flicker_timer -= dt;
    float intensity = m_intensity;
    if (m_flicker_state == FLICKER_STEADY) {
        if (m_flicker_timer < 0.0f) {
            m_flicker_state = FLICKER_ON;
            m_flicker_timer = u * kFlickerSpread + kFlickerSeconds;
            intensity = m_intensity * kFlickerBase;
        }
    } else if (m_flicker_timer < 0.0f) {
        m_flicker_state = FLICKER_STEADY;
        m_flicker_timer = u * kSteadySpread + kSteadySeconds;
    } else if (m_flicker_timer > kDarkUntil && m_flicker_timer < kDarkFrom) {
        intensity = 0.0f;
    } else {
        intensity = (u * kFlickerRange + kFlickerBase) * m_intensity;
    }
    if (!m_light) return;
    m_light->SetIntensity(intensity);
    m_light->UpdateCurrentColor();
}

bool wsFlashlight::IsAnyFlashlightSwitchedOn()
{
    for (const wsFlashlight* light : flashlight::Flashlights())
        if (light->IsSwitchedOn()) return true;
    return false;
}

wsFlashlight* wsFlashlight::GetFlashlight(int32_t index)
{
    const auto& list = flashlight::Flashlights();
    // The order is that of construction, and destroying a flashlight moves the later ones down, so
    // an index should not be kept.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

int32_t wsFlashlight::GetFlashlightCount() { return int32_t(flashlight::Flashlights().size()); }

// Only the list is emptied; the flashlights themselves live on. One destroyed later finds no entry
// of its own, and its erase removes nothing.
void wsFlashlight::destroyStaticLists()
{
    flashlight::Flashlights().clear();
    flashlight::Flashlights().shrink_to_fit();
}
