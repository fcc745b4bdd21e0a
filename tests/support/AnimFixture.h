// AnimFixture: clips, descriptors and skeletons for tests, fuzz seeds and benchmarks, and the
// setting of an animation test.
//
// Clips are described for the engine's clip writer (anim/AnimationClipWriter.h); the figure is the
// demo's five-bone test skeleton ("root", "spine", "head", "arm_l", "arm_r" and the dummy
// "hand_tip") for the engine's mesh writer. `ClipManagers` are the animation and descriptor
// managers over a given resource loader (a test's sound rig, say), taken down in order (the
// special-animation table first); `AnimFixture` adds fresh file roots, a loader and the mesh
// managers of `MeshFixture`. `EventOwner` is a geometric object that records the events it is
// sent; `FakeAnimEvents` records what the events ask of the higher subsystems.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim/AnimDescManager.h"
#include "anim/AnimEventSeam.h"
#include "anim/AnimationClipWriter.h"
#include "anim/asAnimation.h"
#include "files/AnimationManager.h"
#include "objects/GeometricObject.h"
#include "support/MeshFixture.h"

class MeshContainer;

namespace tvk::test {

// The CRC-32 of a node name (clips key their tracks by it).
uint32_t NodeId(const char* name);
// A track of one key: the value for every time.
ClipNodeKeys ConstantNode(const char* name, const VECTOR3& position, const QUAT& rotation);
// Keys at the frames, with positions and rotations (one each per frame).
ClipNodeKeys KeyedNode(const char* name, const std::vector<uint16_t>& frames, const std::vector<VECTOR3>& positions,
                       const std::vector<QUAT>& rotations);
// A rotation about an axis by degrees, normalised.
QUAT Turn(const VECTOR3& axis, float degrees);

// The demo figure's mesh: the five bones and the hand's dummy at their rest positions.
MeshFileDescription FigureMesh();
inline constexpr const char* kFigureNodes[5] = {"root", "spine", "head", "arm_l", "arm_r"};
// A skeleton of `count` bones in one chain of parents (bone i + 1 below bone i), named "bone0" ...
MeshFileDescription ChainMesh(int count);

// The seeds of the clip fuzz target (a 16-bit length, the event XML of that length, then the clip
// file's bytes; fuzz/corpus/anim_clip/), of the descriptor target (a 16-bit length, the definition
// file, then the sounds file; fuzz/corpus/anim_desc/) and of the save-state target (a selector
// byte: 0 an instance's LoadState, 1 LoadStateDestroyed; then the stream's bytes;
// fuzz/corpus/anim_state/).
std::vector<NamedInput> ClipFuzzSeeds();
std::vector<NamedInput> DescriptorFuzzSeeds();
std::vector<NamedInput> AnimStateFuzzSeeds();
// The clip the save-state seeds name (string index 1), with three events.
inline constexpr const char* kStateClipName = "anims\\state.ani";
ClipDescription StateClip();

class ClipManagers {
public:
    explicit ClipManagers(ResourceLoader& loader);
    ~ClipManagers();
    ClipManagers(const ClipManagers&) = delete;
    ClipManagers& operator=(const ClipManagers&) = delete;

    std::unique_ptr<AnimationManager> clips;
    std::unique_ptr<AnimDescManager> descriptors;
};

class AnimFixture {
public:
    AnimFixture();
    ~AnimFixture();
    AnimFixture(const AnimFixture&) = delete;
    AnimFixture& operator=(const AnimFixture&) = delete;

    // Writes through the engine's writers (the user root); a writer that refuses ends the run (the fixture is broken).
    void WriteClip(const std::string& name, const ClipDescription& clip);
    void WriteEvents(const std::string& clipName, const std::vector<ClipEventDescription>& events);
    // A text file in the data root.
    void WriteText(const std::string& relative, const std::string& text);
    // The mesh file written and loaded at once, and a container over it holding one reference (the
    // fixture releases it).
    MeshContainer* Container(const std::string& relative, const MeshFileDescription& mesh);
    MeshContainer* Figure() { return Container("models/figure.msh", FigureMesh()); }
    // The demo's figure as the build made it: its mesh ("Models\\demo\\figure.msh") and the clips,
    // descriptor and sounds file of anim/test copied from the build's demo data into the data root,
    // and a container over the mesh as `Container` gives it.
    MeshContainer* DemoFigure() { return DemoMesh("anim/test", "Models/demo/figure.msh"); }
    // The same for another mesh of the build's demo data and the files of its clip folder.
    MeshContainer* DemoMesh(const std::string& clips, const std::string& mesh);
    bool settle() { return meshes.settle(); }
    ResourceLoader& loader() { return meshes.loader(); }

    MeshFixture meshes;
    ClipManagers managers;

private:
    std::vector<MeshContainer*> m_containers;
};

// A geometric object that records the script events it is sent (names, in order).
class EventOwner : public GeometricObject {
public:
    explicit EventOwner(uint32_t type = 0) { SetType(type); }
    bool OnEvent(const char* event, scClass* sender) override;

    std::vector<std::string> events;
};

// The higher subsystems as the events see them: every call is one line of the trace.
class FakeAnimEvents : public AnimEventSeam {
public:
    FakeAnimEvents() { Install(this); }
    ~FakeAnimEvents() override { Install(nullptr); }

    wsBulletTemplate* CreateBulletTemplate(const char* name, BulletTemplateDamage& damage) override;
    int32_t GetDamageZoneIndex(const char* name) override;
    void StartParticle(GeometricObject&, const char* particles, uint32_t bind_pin) override;
    void ShakeCamera(float frequency, float amplitude, float attack, float sustain, float decay) override;
    void Step(GeometricObject&, const AnimationEventData& event) override;
    void AddDamageSphere(GeometricObject&, const AnimationEventData& event) override;
    void LookAtStart(GeometricObject&) override { trace.push_back("look at start"); }
    void LookAtEnd(GeometricObject&) override { trace.push_back("look at end"); }
    void IkTurnOff(GeometricObject&) override { trace.push_back("ik off"); }
    void IkTurnOn(GeometricObject&) override { trace.push_back("ik on"); }
    void FireBullet(GeometricObject&, const AnimationEventData& event, const VECTOR3& muzzle) override;
    void ShowInnerDamageZone(GeometricObject&, int32_t zone) override;
    void HideInnerDamageZone(GeometricObject&, int32_t zone) override;
    void ActionPointEvent(GeometricObject&, const char* event) override;
    void SetTimeScale(float speed, float duration) override;
    void AddMotionBlur(float start, float end, float startIntensity, float endIntensity) override;
    void SwitchCameraSync(GeometricObject&, bool on, float speed) override;
    uint32_t PlayActorSound(GeometricObject&, Sound*) override;

    std::vector<std::string> trace;
    // What the bullet template of any name gives (null: no weapons).
    wsBulletTemplate* bullet_template = nullptr;
    BulletTemplateDamage bullet_damage;
    uint32_t actor_sound_id = 77;
};

}  // namespace tvk::test
