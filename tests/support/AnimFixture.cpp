#include "support/AnimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationMixer.h"
#include "foundation/CRC32.h"
#include "platform/PathResolver.h"

namespace tvk::test {
namespace {

std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

}  // namespace

uint32_t NodeId(const char* name) { return CalcStringCRC32(name); }

ClipNodeKeys ConstantNode(const char* name, const VECTOR3& position, const QUAT& rotation)
{
    return KeyedNode(name, {0}, {position}, {rotation});
}

ClipNodeKeys KeyedNode(const char* name, const std::vector<uint16_t>& frames, const std::vector<VECTOR3>& positions,
                       const std::vector<QUAT>& rotations)
{
    ClipNodeKeys node;
    node.id = NodeId(name);
    node.position_frames = node.rotation_frames = frames;
    node.positions = positions;
    node.rotations = rotations;
    return node;
}

QUAT Turn(const VECTOR3& axis, float degrees)
{
    QUAT q(Normalize(axis), degrees * 3.14159265358979f / 180.0f);
    q.Normalize();
    return q;
}

MeshFileDescription FigureMesh()
{
    MeshFileDescription mesh;
    mesh.bones = {Bone("root", "", VECTOR3(0.0f, 0.9f, 0.0f)), Bone("spine", "root", VECTOR3(0.0f, 1.2f, 0.0f)),
                  Bone("head", "spine", VECTOR3(0.0f, 1.65f, 0.0f)), Bone("arm_l", "spine", VECTOR3(-0.25f, 1.45f, 0.0f)),
                  Bone("arm_r", "spine", VECTOR3(0.25f, 1.45f, 0.0f))};
    mesh.dummies = {Dummy("hand_tip", "arm_r", VECTOR3(0.85f, 1.45f, 0.0f))};
    return mesh;
}

MeshFileDescription ChainMesh(int count)
{
    MeshFileDescription mesh;
    for (int i = 0; i < count; ++i)
        mesh.bones.push_back(Bone("bone" + std::to_string(i), i == 0 ? "" : "bone" + std::to_string(i - 1),
                                  VECTOR3(0.0f, 0.1f * float(i), 0.0f)));
    return mesh;
}

// ---- Managers ----------------------------------------------------------------------------------

ClipManagers::ClipManagers(ResourceLoader& loader)
    : clips(std::make_unique<AnimationManager>(loader)), descriptors(std::make_unique<AnimDescManager>(loader))
{
}

ClipManagers::~ClipManagers()
{
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->waitForCompleteAllJobs();
    asAnimationMixer::ResetStaticVariables();
    asAnimationMixer::DestroyResourceLoadGroup();
    descriptors.reset();
    clips.reset();
}

AnimFixture::AnimFixture() : managers(meshes.loader()) {}

AnimFixture::~AnimFixture()
{
    loader().waitForCompleteAllJobs();
    for (MeshContainer* container : m_containers) container->RemoveReference();
}

void AnimFixture::WriteClip(const std::string& name, const ClipDescription& clip)
{
    EXPECT_TRUE(WriteClipFile(name.c_str(), clip)) << name << ": " << CheckClipDescription(clip);
    platform::PathResolver::Invalidate();
}

void AnimFixture::WriteEvents(const std::string& clipName, const std::vector<ClipEventDescription>& events)
{
    EXPECT_TRUE(WriteClipEventFile(clipName.c_str(), events)) << clipName;
    platform::PathResolver::Invalidate();
}

void AnimFixture::WriteText(const std::string& relative, const std::string& text) { meshes.write(relative, text); }

MeshContainer* AnimFixture::Container(const std::string& relative, const MeshFileDescription& mesh)
{
    meshes.Write(relative, mesh);
    MeshFile* file = meshes.Load(relative.c_str());
    EXPECT_NE(file, nullptr) << relative;
    if (!file) return nullptr;
    MeshContainer* container = MeshContainer::Create(file);
    m_containers.push_back(container);
    return container;
}

// ---- Recorders ---------------------------------------------------------------------------------

bool EventOwner::OnEvent(const char* event, scClass*)
{
    events.emplace_back(event ? event : "(null)");
    return true;
}

wsBulletTemplate* FakeAnimEvents::CreateBulletTemplate(const char* name, BulletTemplateDamage& damage)
{
    trace.push_back(std::string("bullet template ") + name);
    damage = bullet_damage;
    return bullet_template;
}

int32_t FakeAnimEvents::GetDamageZoneIndex(const char* name)
{
    trace.push_back(std::string("zone index ") + name);
    return std::string(name) == "head" ? 3 : -1;
}

void FakeAnimEvents::StartParticle(GeometricObject&, const char* particles, uint32_t bind_pin)
{
    trace.push_back(std::string("particle ") + particles + " at " + std::to_string(bind_pin));
}

void FakeAnimEvents::ShakeCamera(float frequency, float amplitude, float attack, float sustain, float decay)
{
    trace.push_back("shake " + Num(frequency) + " " + Num(amplitude) + " " + Num(attack) + " " + Num(sustain) + " " +
                    Num(decay));
}

void FakeAnimEvents::Step(GeometricObject&, const AnimationEventData& event)
{
    trace.push_back("step " + std::to_string(event.step_type));
}

void FakeAnimEvents::AddDamageSphere(GeometricObject&, const AnimationEventData& event)
{
    trace.push_back("damage sphere " + Num(event.damage_sphere_radius));
}

void FakeAnimEvents::FireBullet(GeometricObject&, const AnimationEventData& event, const VECTOR3& muzzle)
{
    trace.push_back("bullet " + Num(event.bullet_damage_min) + ".." + Num(event.bullet_damage_max) + " from " +
                    Num(muzzle.x) + " " + Num(muzzle.y) + " " + Num(muzzle.z));
}

void FakeAnimEvents::ShowInnerDamageZone(GeometricObject&, int32_t zone) { trace.push_back("show zone " + std::to_string(zone)); }

void FakeAnimEvents::HideInnerDamageZone(GeometricObject&, int32_t zone) { trace.push_back("hide zone " + std::to_string(zone)); }

void FakeAnimEvents::ActionPointEvent(GeometricObject&, const char* event)
{
    trace.push_back(std::string("action point ") + (event ? event : "(null)"));
}

void FakeAnimEvents::SetTimeScale(float speed, float duration) { trace.push_back("time scale " + Num(speed) + " " + Num(duration)); }

void FakeAnimEvents::AddMotionBlur(float start, float end, float startIntensity, float endIntensity)
{
    trace.push_back("blur " + Num(start) + " " + Num(end) + " " + Num(startIntensity) + " " + Num(endIntensity));
}

void FakeAnimEvents::SwitchCameraSync(GeometricObject&, bool on, float speed)
{
    trace.push_back(std::string("camera sync ") + (on ? "on " : "off ") + Num(speed));
}

uint32_t FakeAnimEvents::PlayActorSound(GeometricObject&, Sound*)
{
    trace.push_back("actor sound");
    return actor_sound_id;
}

}  // namespace tvk::test
