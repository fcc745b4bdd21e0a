/*
 * Builds the clips, meshes and managers that animation tests share, makes seeds for the animation
 * fuzz targets, and records the calls animation events cause. Descriptions made by the helpers are
 * written to the fixture's data root and loaded back through the mesh loader, so tests work on
 * real files. The fixture keeps the containers it creates and releases them once pending load jobs
 * are done. The recorders turn each call into a line of text in call order, so a test can compare
 * what happened and when.
 */
#include "support/AnimFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationMixer.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "platform/PathResolver.h"

namespace tvk::test {
namespace {

// %g drops trailing zeros, which keeps the traces short: 2.0f gives "2" and 0.25f gives "0.25".
// Six significant digits also hide float noise, so 0.1f gives "0.1".
std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The fixture is shared with fuzz targets, which have no test framework: an input it cannot write
// is a broken fixture, not a finding, and ends the run.
[[noreturn]] void FixtureBroken(const std::string& what)
{
    std::fprintf(stderr, "AnimFixture: cannot write %s\n", what.c_str());
    std::abort();
}

}  // namespace

uint32_t NodeId(const char* name) { return CalcStringCRC32(name); }

// A single key at frame 0 holds the node still for the whole clip.
ClipNodeKeys ConstantNode(const char* name, const VECTOR3& position, const QUAT& rotation)
{
    return KeyedNode(name, {0}, {position}, {rotation});
}

// One frame list serves both tracks, so `positions` and `rotations` each need one entry for every
// frame in it.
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

// The axis may have any length but zero, as it is normalised here. The angle is turned into
// radians: 90 degrees becomes about 1.5708.
QUAT Turn(const VECTOR3& axis, float degrees)
{
    QUAT q(Normalize(axis), degrees * 3.14159265358979f / 180.0f);
    q.Normalize();
    return q;
}

MeshFileDescription FigureMesh()
{
    MeshFileDescription mesh;
    // Parents come before their children, and the empty parent name marks the root.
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

// ---- Fuzz seeds --------------------------------------------------------------------------------

namespace {

// Built clips come from the build tree, the descriptor texts from the source tree, so the clip
// seeds need the demo data to have been built.
const std::filesystem::path kDemoClips = BinaryDir() / "demo_data" / "anim" / "test";
const std::filesystem::path kDemoClipSources = SourceDir() / "data" / "anim" / "test";

// A 16-bit length, the first part, then the second.
std::vector<uint8_t> TwoPartSeed(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    std::vector<uint8_t> bytes(2);
    // The length has 16 bits, so the first part must stay below 65536 bytes. The second part has
    // no length and runs to the end: parts of 3 and 5 bytes make a seed of 10, starting 03 00.
    StoreLE16(bytes.data(), uint16_t(first.size()));
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A selector byte and what the stream writer made of `write`.
std::vector<uint8_t> StateSeed(uint8_t selector, const std::function<void(scStream&)>& write)
{
    // `write` has to fit in these 256 bytes. Only the part the stream reports as written goes into
    // the seed, not the zeros after it.
    uint8_t buffer[256] = {};
    scStream stream;
    stream.Initialize(buffer, int(sizeof buffer), 0);
    write(stream);
    std::vector<uint8_t> bytes(1 + stream.GetDataSize());
    bytes[0] = selector;
    std::copy(buffer, buffer + stream.GetDataSize(), bytes.begin() + 1);
    return bytes;
}

}  // namespace

std::vector<NamedInput> ClipFuzzSeeds()
{
    const std::vector<uint8_t> wave = ReadWholeFile(kDemoClips / "wave.ani");
    const std::vector<uint8_t> events = ReadWholeFile(kDemoClips / "wave.xml");
    std::vector<uint8_t> cut = wave;
    // Half a clip behind intact events, so that the reader meets the end of its data in the middle
    // of a clip.
    cut.resize(cut.size() / 2);
    return {{"wave.bin", TwoPartSeed(events, wave)},
            {"idle.bin", TwoPartSeed({}, ReadWholeFile(kDemoClips / "idle.ani"))},
            {"nod.bin", TwoPartSeed({}, ReadWholeFile(kDemoClips / "nod.ani"))},
            {"wave_cut.bin", TwoPartSeed(events, cut)}};
}

std::vector<NamedInput> DescriptorFuzzSeeds()
{
    const std::string odometer = "#animation\n{\nfile = anims/a.ani\ncategories = walk|run, left|right\nspeed = 1.5\n"
                                 "file = anims/b.ani\ncategories = Special\ndelta_anim = yes\n}\n";
    return {{"figure.bin", TwoPartSeed(ReadWholeFile(kDemoClipSources / "figure.def"),
                                       ReadWholeFile(kDemoClipSources / "figure_sounds.def"))},
            {"odometer.bin", TwoPartSeed(TextBytes(odometer), TextBytes("#sounds\n{\ncategories = run\nsound = s.xbw, Step\n}\n"))}};
}

ClipDescription StateClip()
{
    ClipDescription clip;
    clip.frame_count = 11;
    clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
    // The three steps share the same two ids and differ only in time.
    for (float time : {0.1f, 0.2f, 0.3f}) clip.steps.push_back({NodeId("root"), NodeId("walk"), time});
    return clip;
}

std::vector<NamedInput> AnimStateFuzzSeeds()
{
    const auto instance = [](uint32_t count, uint8_t bits) {
        return StateSeed(0, [&](scStream& s) {
            s.WritePackedWord(1);
            s.WriteDWord(count);
            // As many bytes follow as the count says, so these seeds agree with themselves. The
            // wide one carries 32 set bits, although StateClip has only three steps.
            for (uint32_t i = 0; i < count; ++i) s.WriteByte(bits);
            for (float v : {1.0f, 0.5f, 1.0f, 0.0f, 0.25f}) s.WriteFloat(v);
            s.WriteDWord(0);
        });
    };
    // A count and one CRC.
    const auto destroyed = [](uint32_t count, uint32_t crc) {
        // Exactly one CRC is written whatever the count says. With 0x7FFFFFFF the count promises
        // far more than the data holds, and a reader that trusted it would run past the end or ask
        // for a huge block.
        return StateSeed(1, [&](scStream& s) {
            s.WriteDWord(count);
            s.WriteDWord(crc);
        });
    };
    return {{"instance.bin", instance(1, 0x05)},
            {"instance_wide.bin", instance(4, 0xFF)},
            {"instance_no_clip.bin", StateSeed(0, [](scStream& s) { s.WritePackedWord(0); })},
            {"destroyed.bin", destroyed(1, CalcStringCRC32(kStateClipName))},
            {"destroyed_count.bin", destroyed(0x7FFFFFFF, 0)}};
}

// ---- Managers ----------------------------------------------------------------------------------

ClipManagers::ClipManagers(ResourceLoader& loader)
    : clips(std::make_unique<AnimationManager>(loader)), descriptors(std::make_unique<AnimDescManager>(loader))
{
}

ClipManagers::~ClipManagers()
{
    // Jobs still running may use the managers, so they finish first. The loader is looked up again
    // because it may already be gone, in which case there is nothing to wait for.
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->waitForCompleteAllJobs();
    asAnimationMixer::ResetStaticVariables();
    asAnimationMixer::DestroyResourceLoadGroup();
    // The explicit resets fix the order, descriptors before clips, however the members are
    // declared.
    descriptors.reset();
    clips.reset();
}

// The managers take the loader from `meshes`, so `meshes` has to be declared, and thus built,
// before them.
AnimFixture::AnimFixture() : managers(meshes.loader()) {}

AnimFixture::~AnimFixture()
{
    // This body runs before any member is destroyed, so the containers are released while the
    // managers and the loader still exist.
    loader().waitForCompleteAllJobs();
    for (MeshContainer* container : m_containers) container->RemoveReference();
}

void AnimFixture::WriteClip(const std::string& name, const ClipDescription& clip)
{
    // The check runs again only on failure, to put its reason into the message.
    if (!WriteClipFile(name.c_str(), clip)) FixtureBroken(name + ": " + CheckClipDescription(clip));
    platform::PathResolver::Invalidate();
}

void AnimFixture::WriteEvents(const std::string& clipName, const std::vector<ClipEventDescription>& events)
{
    if (!WriteClipEventFile(clipName.c_str(), events)) FixtureBroken(clipName + ": the events");
    platform::PathResolver::Invalidate();
}

void AnimFixture::WriteText(const std::string& relative, const std::string& text) { meshes.write(relative, text); }

// The fixture holds the reference that came with the container, so callers must not release it and
// may use the pointer only while the fixture lives, unless they add a reference of their own. Each
// call makes a new container, even for a name used before.
MeshContainer* AnimFixture::Container(const std::string& relative, const MeshFileDescription& mesh)
{
    meshes.Write(relative, mesh);
    MeshFile* file = meshes.Load(relative.c_str());
    if (!file) FixtureBroken(relative + ": the mesh");
    MeshContainer* container = MeshContainer::Create(file);
    m_containers.push_back(container);
    return container;
}

MeshContainer* AnimFixture::DemoMesh(const std::string& clips, const std::string& mesh)
{
    const std::filesystem::path demo = BinaryDir() / "demo_data";
    // Only files directly in the clip folder are copied; subfolders are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(demo / clips))
        if (entry.is_regular_file()) meshes.Write(clips + "/" + entry.path().filename().string(), ReadWholeFile(entry.path()));
    meshes.Write(mesh, ReadWholeFile(demo / mesh));
    std::string name = mesh;
    // Files are written with forward slashes but loaded under the engine's spelling: "a/b" is
    // asked for as "a\b".
    for (char& c : name)
        if (c == '/') c = '\\';
    MeshFile* file = meshes.Load(name.c_str());
    if (!file) FixtureBroken(("the demo mesh " + mesh).c_str());
    MeshContainer* container = MeshContainer::Create(file);
    m_containers.push_back(container);
    return container;
}

// ---- Recorders ---------------------------------------------------------------------------------

bool EventOwner::OnEvent(const char* event, scClass*)
{
    // A null name is recorded as text, since a std::string must not be built from a null pointer.
    events.emplace_back(event ? event : "(null)");
    return true;
}

wsBulletTemplate* FakeAnimEvents::CreateBulletTemplate(const char* name, BulletTemplateDamage& damage)
{
    trace.push_back(std::string("bullet template ") + name);
    // The caller gets back the damage and the template the test set beforehand; `name` only goes
    // into the trace and must not be null.
    damage = bullet_damage;
    return bullet_template;
}

int32_t FakeAnimEvents::GetDamageZoneIndex(const char* name)
{
    trace.push_back(std::string("zone index ") + name);
    // Only the exact name "head" is known, as zone 3; any other, "Head" included, gives -1, so
    // tests can follow both outcomes.
    return std::string(name) == "head" ? 3 : -1;
}

void FakeAnimEvents::StartParticle(GeometricObject&, const char* particles, uint32_t bind_pin)
{
    trace.push_back(std::string("particle ") + particles + " at " + std::to_string(bind_pin));
}

void FakeAnimEvents::ShakeCamera(float frequency, float amplitude, float attack, float sustain, float decay)
{
    // The order is that of the parameters, so values 2, 0.5, 0.1, 1 and 0.25 read "shake 2 0.5 0.1
    // 1 0.25".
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
    // Damage of 10 to 20 from a muzzle at (0, 1.5, 0) reads "bullet 10..20 from 0 1.5 0".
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
    // The sound is never looked at, so it may be null; the id is whatever the test chose, which
    // lets it recognise the id later.
    return actor_sound_id;
}

}  // namespace tvk::test
