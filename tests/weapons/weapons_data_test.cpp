// The weapons' demo data as the build makes it: each weapon's world and first-person models hold
// the root bone the clips move, the bolt's or slide's bone, the muzzle pin at the muzzle and the
// round and shell blocks, at a bolt-action rifle's and a pistol's length; their descriptors give
// every clip the weapon asks for by name, read through the animation loader, and the shots and
// reloads work the action; the movement clips move the grip and the view a little; the rifle's
// defence clips move the rifle and the wolf together; the weapon and bullet files carry the issue's values, and every file
// the weapons' files name is in the data root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "anim/AnimDescManager.h"
#include "anim/GeometrySet.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/RenderBlock.h"
#include "anim/asAnimation.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/QuatFunctions.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "support/AnimFixture.h"
#include "support/TestSupport.h"
#include "weapons/wsAnimatedCamera.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeReload.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltDemoData = BinaryDir() / "demo_data";

struct DemoWeapon {
    const char* name;    // its folder under "Models\Weapons\" and "anim\weapons\"
    const char* action;  // the bolt's or slide's bone
    float shortest, longest;
    int32_t dummies;  // the muzzle pin, and the grip and view points of the movement clips
};
const DemoWeapon kWeapons[] = {{"rifle_bolt", "bolt", 1.0f, 1.2f, 3}, {"pistol", "slide", 0.15f, 0.25f, 3}};

// The names the weapon plays (its shots, reloads, showing, hiding, aiming and idling), those the
// action's node animations and the other reloads ask for, and the pose held while sprinting.
const char* const kClipNames[] = {"default",      "show",       "hide",         "hide_last",    "shot",
                                  "shot_last",    "aim",        "aim_shot",     "reload",       "reload_last",
                                  "idle",         "idle_short", "show_empty",   "hide_empty",   "reload_auto",
                                  "reload_empty", "default_last", "default_empty", "sprint"};

std::string ModelPath(const DemoWeapon& w, bool firstPerson)
{
    return std::string("Models/weapons/") + w.name + "/" + w.name + (firstPerson ? "_fp" : "") + ".msh";
}
std::string ClipFolder(const DemoWeapon& w) { return std::string("anim/weapons/") + w.name; }

// The model-space rest position of a node: its offsets from its parents added up (the recipes
// place bones without turning them).
VECTOR3 RestPosition(const MeshContainer& model, int32_t node)
{
    VECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (int32_t at = node; at >= 0; at = model.GetParentMap()[at]) {
        VECTOR3 position;
        QUAT unused;
        model.GetRelPositionAndRotation(at, position, unused);
        sum += position;
    }
    return sum;
}

// The box around every block's box.
BOUNDING_VOLUME ModelBox(const MeshFile& file)
{
    BOUNDING_VOLUME whole(VECTOR3(1e9f, 1e9f, 1e9f), VECTOR3(-1e9f, -1e9f, -1e9f));
    for (int32_t b = 0; b < file.GetMeshCount(); ++b) {
        const BOUNDING_VOLUME& box = file.GetGeometrySet()->GetRenderBlock(b)->box;
        whole.min = VECTOR3(std::fmin(whole.min.x, box.min.x), std::fmin(whole.min.y, box.min.y),
                            std::fmin(whole.min.z, box.min.z));
        whole.max = VECTOR3(std::fmax(whole.max.x, box.max.x), std::fmax(whole.max.y, box.max.y),
                            std::fmax(whole.max.z, box.max.z));
    }
    return whole;
}

TEST(WeaponModels, EachHoldsItsBonesMuzzlePinRoundAndShellAtItsLength)
{
    for (const DemoWeapon& w : kWeapons) {
        std::vector<std::string> names[2];
        for (bool firstPerson : {false, true}) {
            SCOPED_TRACE(ModelPath(w, firstPerson));
            AnimFixture fixture;
            const MeshContainer* model = fixture.DemoMesh(ClipFolder(w), ModelPath(w, firstPerson));
            const MeshFile* file = model->GetMesh(0);
            ASSERT_NE(file, nullptr);
            const int32_t root = model->GetIndex("weapon"), action = model->GetIndex(w.action),
                          muzzle = model->GetIndex("pin_shot");
            ASSERT_GE(root, 0);
            ASSERT_GE(action, 0);
            ASSERT_GE(muzzle, 0);
            EXPECT_EQ(model->GetParentMap()[root], -1);
            EXPECT_EQ(model->GetParentMap()[action], root);
            EXPECT_EQ(model->GetParentMap()[muzzle], root);
            EXPECT_EQ(file->GetBoneCount(), 2) << "the root and the action";
            EXPECT_EQ(file->GetDummyCount(), w.dummies);

            for (int32_t b = 0; b < file->GetMeshCount(); ++b)
                EXPECT_GT(file->GetGeometrySet()->GetRenderBlock(b)->triangleCount, 0) << file->GetObjectName(b);
            const BOUNDING_VOLUME whole = ModelBox(*file);
            // The round and the shell are blocks of their own, which the weapon shows and hides.
            for (const char* block : {"round", "shell"}) {
                const int32_t index = file->GetObjectIndexByName(block);
                EXPECT_GE(index, 0) << block;
                EXPECT_LT(index, file->GetMeshCount()) << block << " is a mesh object";
            }
            // Facing +z: the muzzle pin at the front end on the middle line, the action inside.
            const float length = whole.max.z - whole.min.z;
            EXPECT_GE(length, w.shortest);
            EXPECT_LE(length, w.longest);
            const VECTOR3 pin = RestPosition(*model, muzzle);
            EXPECT_NEAR(pin.z, whole.max.z, 0.01f) << "the pin at the muzzle";
            EXPECT_NEAR(pin.x, 0.0f, 1e-4f);
            const VECTOR3 rest = RestPosition(*model, action);
            EXPECT_TRUE(rest.z > whole.min.z && rest.z < whole.max.z && rest.y > whole.min.y && rest.y < whole.max.y);
            for (int32_t i = 0; i < model->GetObjectCount(); ++i) names[firstPerson].emplace_back(model->GetObjectName(i));
        }
        // The clips made for the first-person model fit the world model's nodes too.
        EXPECT_EQ(names[0], names[1]) << w.name;
    }
}

// How far the action stands from where it rests, in the clip at the time (its track is relative
// to the weapon's root bone).
float ActionTravel(const asAnimation& clip, const MeshContainer& model, const char* action, float time)
{
    VECTOR3 rest, now;
    QUAT unused;
    model.GetRelPositionAndRotation(model.GetIndex(action), rest, unused);
    if (!clip.GetPositionAndRotation(CalcStringCRC32(action), time, now, unused)) return 0.0f;
    return mtLength(now - rest);
}

TEST(WeaponClips, EveryNameTheWeaponPlaysIsAClipOfItsDescriptorAndTheShotsWorkTheAction)
{
    for (const DemoWeapon& w : kWeapons) {
        SCOPED_TRACE(w.name);
        AnimFixture fixture;
        const MeshContainer* model = fixture.DemoMesh(ClipFolder(w), ModelPath(w, true));
        const MeshContainer* hands = fixture.DemoMesh("anim/hands", "Models/hands/hands.msh");
        const std::string path = std::string("anim\\weapons\\") + w.name + "\\" + w.name + ".def";
        SPtrReference<asAnimationDescriptor> descriptor = fixture.managers.descriptors->create(path.c_str());
        ASSERT_FALSE(descriptor.isNull());
        descriptor->LoadAllAnimations();
        ASSERT_TRUE(fixture.settle());
        const auto clipOf = [&](const char* name) -> const asAnimation* {
            const int32_t category = descriptor->GetCategoryIndex(name);
            const int32_t index = descriptor->GetRandomAnimationIndex(1, &category);
            const asAnimationDescription* d = category >= 0 ? descriptor->GetAnimationDescription(index) : nullptr;
            return d && !d->clip.isNull() && d->clip->state() == ResourceOwner::State::Loaded ? d->clip.get() : nullptr;
        };
        for (const char* name : kClipNames) {
            const asAnimation* clip = clipOf(name);
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_GT(clip->GetFrameCount(), 0) << name;
            for (int32_t n = 0; n < clip->GetNodeCount(); ++n)
                EXPECT_TRUE(model->GetIndex(clip->GetNode(n)->id) >= 0 || hands->GetIndex(clip->GetNode(n)->id) >= 0)
                    << name << ": a node of the model or of the player's hands";
        }
        // Opened: the action stands more than 2 cm from its rest.
        constexpr float kOpen = 0.02f;
        const auto travel = [&](const char* name, float at) {
            const asAnimation* clip = clipOf(name);
            return clip ? ActionTravel(*clip, *model, w.action, at * clip->GetAnimationLength()) : 0.0f;
        };
        float widest = 0.0f;
        for (int step = 0; step <= 40; ++step) widest = std::max(widest, travel("shot", float(step) / 40.0f));
        EXPECT_GT(widest, kOpen) << "a shot works the action";
        EXPECT_LT(travel("shot", 1.0f), 1e-3f) << "and closes it";
        EXPECT_GT(travel("shot_last", 1.0f), kOpen) << "the last shot leaves it open";
        EXPECT_GT(travel("reload_last", 0.0f), kOpen) << "the reload after it starts open";
        EXPECT_LT(travel("reload_last", 1.0f), 1e-3f) << "and closes it";
        EXPECT_LT(travel("default", 0.5f), 1e-3f);
        // The node animation of the open action moves the action alone.
        const asAnimation* open = clipOf("default_last");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->GetNodeCount(), 1);
        EXPECT_GT(travel("default_last", 0.5f), kOpen);
    }
}

// The first-person movement's clips: the reference, the breath and the run of both weapons, the
// rifle's sprint, jumps and crouches, and its four aim poses.
const char* const kMovementClips[] = {"movement_default", "movement_breath", "movement_run"};
const char* const kRifleMovementClips[] = {"movement_sprint",  "movement_jump_up",        "movement_jump_fly",
                                           "movement_jump_down", "movement_stand_2_crouch", "movement_crouch_2_stand"};
const char* const kAimPoses[] = {"move_left", "move_right", "move_up", "move_down"};

// The movement clips key the weapon's grip ("pin_point") and the view ("pin_cam") and move them a
// few centimetres at most; an aim pose is the grip leaned a little away from where "default" holds
// it (the movement takes the pose as that rest less the pose's grip).
TEST(WeaponClips, TheMovementClipsMoveTheGripAndTheViewALittle)
{
    const uint32_t grip = CalcStringCRC32("pin_point"), view = CalcStringCRC32("pin_cam");
    for (const DemoWeapon& w : kWeapons) {
        SCOPED_TRACE(w.name);
        const bool rifle = std::string(w.name) == "rifle_bolt";
        AnimFixture fixture;
        const MeshContainer* model = fixture.DemoMesh(ClipFolder(w), ModelPath(w, true));
        const std::string path = std::string("anim\\weapons\\") + w.name + "\\" + w.name + ".def";
        SPtrReference<asAnimationDescriptor> descriptor = fixture.managers.descriptors->create(path.c_str());
        ASSERT_FALSE(descriptor.isNull());
        descriptor->LoadAllAnimations();
        ASSERT_TRUE(fixture.settle());
        const auto clipOf = [&](const char* name) -> const asAnimation* {
            const int32_t category = descriptor->GetCategoryIndex(name);
            int32_t index = -1, found = 0;
            if (category >= 0) descriptor->GetAnimationIndices(1, found, &index, 1, &category);
            const asAnimationDescription* d = descriptor->GetAnimationDescription(index);
            return d && !d->clip.isNull() && d->clip->state() == ResourceOwner::State::Loaded ? d->clip.get() : nullptr;
        };
        std::vector<const char*> names(std::begin(kMovementClips), std::end(kMovementClips));
        if (rifle) names.insert(names.end(), std::begin(kRifleMovementClips), std::end(kRifleMovementClips));
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const asAnimation* clip = clipOf(name);
            ASSERT_NE(clip, nullptr);
            for (int step = 0; step <= 20; ++step) {
                const float at = clip->GetAnimationLength() * float(step) / 20.0f;
                for (const uint32_t node : {grip, view}) {
                    VECTOR3 position;
                    QUAT turn;
                    ASSERT_TRUE(clip->GetPositionAndRotation(node, at, position, turn));
                    EXPECT_LT(mtLength(position), 0.05f) << at << " s";
                }
            }
        }

        // The grip where "default" holds the weapon: the root's key and the grip's rest below it.
        const asAnimation* held = clipOf("default");
        ASSERT_NE(held, nullptr);
        VECTOR3 root;
        QUAT unused;
        ASSERT_TRUE(held->GetPositionAndRotation(CalcStringCRC32("weapon"), 0.0f, root, unused));
        const VECTOR3 rest = root + RestPosition(*model, model->GetIndex("pin_point"));
        for (const char* name : kAimPoses) {
            SCOPED_TRACE(name);
            const asAnimation* pose = clipOf(name);
            if (!rifle) {
                EXPECT_EQ(pose, nullptr) << "the pistol leans no way";
                continue;
            }
            ASSERT_NE(pose, nullptr);
            VECTOR3 position;
            ASSERT_TRUE(pose->GetPositionAndRotation(grip, 0.0f, position, unused));
            const float lean = mtLength(rest - position);
            EXPECT_GT(lean, 0.005f);
            EXPECT_LT(lean, 0.03f);
        }
    }
}

// The rifle's defence against the wolf: it comes up ("defense_down"), holds the wolf with one clip
// that keys the rifle's root bone and every bone of the wolf's skeleton (the wolf plays the same
// clip), loses with another such clip, and comes down again ("defense_up"); each clip starts where
// the one before it leaves the rifle. No other animal has a pair.
TEST(WeaponClips, TheRiflesDefenseIsOneClipForTheRifleAndTheWolf)
{
    AnimFixture fixture;
    const MeshContainer* rifle = fixture.DemoMesh("anim/weapons/rifle_bolt", "Models/weapons/rifle_bolt/rifle_bolt_fp.msh");
    const MeshContainer* wolf = fixture.DemoMesh("anim/weapons/rifle_bolt/wolf", "Models/animals/wolf/wolf.msh");
    SPtrReference<asAnimationDescriptor> descriptor =
        fixture.managers.descriptors->create("anim\\weapons\\rifle_bolt\\rifle_bolt.def");
    ASSERT_FALSE(descriptor.isNull());
    descriptor->LoadAllAnimations();
    ASSERT_TRUE(fixture.settle());
    const auto clipOf = [&](const char* name, const char* attacker) -> const asAnimation* {
        int32_t categories[2] = {descriptor->GetCategoryIndex(name), attacker ? descriptor->GetCategoryIndex(attacker) : 0};
        if (categories[0] < 0 || categories[1] < 0) return nullptr;
        int32_t index = -1, found = 0;
        descriptor->GetAnimationIndices(1, found, &index, attacker ? 2 : 1, categories);
        const asAnimationDescription* d = descriptor->GetAnimationDescription(index);
        return d && !d->clip.isNull() && d->clip->state() == ResourceOwner::State::Loaded ? d->clip.get() : nullptr;
    };
    const uint32_t root = CalcStringCRC32("weapon");
    const auto rifleAt = [&](const asAnimation* clip, float at) {
        VECTOR3 position(0.0f, 0.0f, 0.0f);
        QUAT unused;
        EXPECT_TRUE(clip->GetPositionAndRotation(root, at, position, unused));
        return position;
    };
    const asAnimation* down = clipOf("defense_down", nullptr);
    const asAnimation* up = clipOf("defense_up", nullptr);
    ASSERT_TRUE(down && up);
    for (const asAnimation* clip : {down, up})
        for (int32_t n = 0; n < clip->GetNodeCount(); ++n) EXPECT_GE(rifle->GetIndex(clip->GetNode(n)->id), 0);
    for (const char* name : {"defense", "defense_failed"}) {
        SCOPED_TRACE(name);
        const asAnimation* pair = clipOf(name, "wolf");
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(clipOf(name, "deer"), nullptr);
        int32_t wolfNodes = 0;
        for (int32_t n = 0; n < pair->GetNodeCount(); ++n) {
            const uint32_t id = pair->GetNode(n)->id;
            EXPECT_TRUE(rifle->GetIndex(id) >= 0 || wolf->GetIndex(id) >= 0) << "a node of the rifle or the wolf";
            if (wolf->GetIndex(id) >= 0) ++wolfNodes;
        }
        EXPECT_TRUE(pair->NodeExists(root));
        EXPECT_EQ(wolfNodes, 14) << "every bone of the wolf";
        EXPECT_LT(mtLength(rifleAt(pair, 0.0f) - rifleAt(down, down->GetAnimationLength())), 1e-3f);
    }
    const asAnimation* hold = clipOf("defense", "wolf");
    ASSERT_NE(hold, nullptr);
    EXPECT_LT(mtLength(rifleAt(up, 0.0f) - rifleAt(hold, hold->GetAnimationLength())), 1e-3f);
}

// The hold as the player sees it: the rifle's and the wolf's mixers stand at the hands' root of a
// player facing some way, the view is placed on the rifle's "pin_cam" as the first-person camera
// places it during a defence, and the wolf's head and body stay well inside that view (60 degrees
// across, 4:3) through the whole clip, the rifle held across it. The clips bring the view down onto the wolf and back: level
// where "defense_down" starts and where "defense_up" ends.
TEST(WeaponClips, TheDefenseHoldKeepsTheWolfBeforeTheView)
{
    AnimFixture fixture;
    MeshContainer* rifle = fixture.DemoMesh("anim/weapons/rifle_bolt", "Models/weapons/rifle_bolt/rifle_bolt_fp.msh");
    MeshContainer* wolf = fixture.DemoMesh("anim/weapons/rifle_bolt/wolf", "Models/animals/wolf/wolf.msh");
    asAnimationMixer hands, animal;
    hands.SetMeshContainer(rifle);
    animal.SetMeshContainer(wolf);
    for (asAnimationMixer* mixer : {&hands, &animal}) mixer->SetAnimationDescriptorPath("anim\\weapons\\rifle_bolt\\rifle_bolt.def");
    ASSERT_TRUE(fixture.settle());
    const uint32_t camera = CalcStringCRC32("pin_cam");
    const auto level = [&](const char* name, float at) {
        const asAnimationDescription* d = hands.GetAnimationDescriptor()->GetAnimationDescription(hands.GetAnimationIndex(1, name));
        VECTOR3 unused;
        QUAT turn(0, 0, 0, 0);
        EXPECT_TRUE(d && d->clip->GetPositionAndRotation(camera, at < 0.0f ? d->clip->GetAnimationLength() : at, unused, turn));
        return std::fabs(turn.w) > 0.9999f;
    };
    EXPECT_TRUE(level("defense_down", 0.0f));
    EXPECT_FALSE(level("defense_down", -1.0f)) << "the view is down on the wolf when the hold begins";
    EXPECT_TRUE(level("defense_up", -1.0f));

    const int32_t index = hands.GetAnimationIndex(2, "defense", "wolf");
    ASSERT_GE(index, 0);
    const float length = hands.GetAnimationDescriptor()->GetAnimationDescription(index)->clip->GetAnimationLength();
    for (float yaw : {0.0f, 0.42f, 1.5708f, -2.5f}) {
        SCOPED_TRACE(yaw);
        MATRIX4 root;
        root.SetRotation(VECTOR3(0.0f, yaw, 0.0f));
        root.SetTranslation(VECTOR3(18.96f, 1.5f, 29.32f));
        for (asAnimationMixer* mixer : {&hands, &animal}) {
            mixer->SetRootMatrix(root);
            mixer->PlayAnimationExF(1.0f, 0.0f, 0.0f, false, 1, index, nullptr, 0.0f, true);
            mixer->AdvanceTime(0.0f);
        }
        for (float t = 0.0f; t <= length; t += 0.1f) {
            SCOPED_TRACE(t);
            VECTOR3 eye, head, pelvis;
            QUAT turn;
            ASSERT_TRUE(hands.GetAnimableObject()->GetAffineParts(camera, &eye, &turn));
            ASSERT_TRUE(animal.GetAnimableObject()->GetAffineParts(CalcStringCRC32("CATRigHead"), &head, nullptr));
            ASSERT_TRUE(animal.GetAnimableObject()->GetAffineParts(CalcStringCRC32("pelvis"), &pelvis, nullptr));
            const MATRIX4 view = wsAnimatedCameraMatrix(root, eye, turn, root, true);
            for (const VECTOR3& part : {head, pelvis}) {
                const VECTOR3 to = part - view.GetTranslation();
                const float ahead = mtDot(to, view.GetZVector());
                ASSERT_GT(ahead, 0.3f);
                // Within 80 % of the half widths: tan 30 degrees across, 3/4 of it up and down.
                EXPECT_LT(std::fabs(mtDot(to, view.GetXVector())) / ahead, 0.8f * 0.577f);
                EXPECT_LT(std::fabs(mtDot(to, view.GetYVector())) / ahead, 0.8f * 0.433f);
            }
            // The view is only nodded down, never rolled, whichever way the player faces.
            EXPECT_NEAR(view.GetXVector().y, 0.0f, 0.03f);
            // The rifle lies across the view, in the wolf's jaws, not along it.
            QUAT held;
            ASSERT_TRUE(hands.GetAnimableObject()->GetAffineParts(CalcStringCRC32("weapon"), nullptr, &held));
            MATRIX4 rifle;
            mtQuatToMatrix(held, rifle);
            EXPECT_GT(std::fabs(mtDot(rifle.GetZVector(), view.GetXVector())), 0.9f);
            hands.AdvanceTime(0.1f);
            animal.AdvanceTime(0.1f);
        }
    }
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The built data root's files, lower case, '/' between folders.
std::set<std::string> BuiltFiles()
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kBuiltDemoData)) {
        if (!entry.is_regular_file()) continue;
        files.insert(Lower(fs::relative(entry.path(), kBuiltDemoData).generic_string()));
    }
    return files;
}

std::string Text(const std::string& relative)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(kBuiltDemoData / relative);
    return std::string(bytes.begin(), bytes.end());
}

TEST(WeaponFiles, EveryFileTheWeaponsFilesNameIsBuilt)
{
    std::vector<std::string> naming = {"Models/weapons/bullets/rifle.xml", "Models/weapons/bullets/pistol.xml"};
    for (const DemoWeapon& w : kWeapons) {
        const std::string clips = ClipFolder(w) + "/";
        naming.push_back(std::string("Models/weapons/") + w.name + "/" + w.name + ".xml");
        naming.push_back(clips + w.name + ".def");
        naming.push_back(clips + w.name + "_sounds.def");
        for (const char* events : {"shot.xml", "reload.xml", "reload_last.xml"})
            if (fs::exists(kBuiltDemoData / (clips + events))) naming.push_back(clips + events);
    }
    // A data path: a root folder of the data, folders and a name, with or without its extension.
    const std::regex path(R"((models|anim|sounds|particles|textures)(\\[A-Za-z0-9_]+)+(\.[a-z]+)?)", std::regex::icase);
    const std::set<std::string> built = BuiltFiles();
    for (const std::string& file : naming) {
        SCOPED_TRACE(file);
        const std::string text = Text(file);
        ASSERT_FALSE(text.empty());
        int named = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it, ++named) {
            std::string name = Lower(it->str());
            std::replace(name.begin(), name.end(), '\\', '/');
            // A sound's ".wav" is the platform's ".xbw"; a particle is named without its ".ptd".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.replace(name.size() - 4, 4, ".xbw");
            if (name.rfind("particles/", 0) == 0 && name.find('.') == std::string::npos) name += ".ptd";
            EXPECT_TRUE(built.count(name)) << it->str() << " is not in the data root";
        }
        EXPECT_GT(named, 0);
    }
}

// The values the weapons and their bullets are made with, as their files give them.
TEST(WeaponFiles, TheWeaponAndBulletFilesCarryTheirValues)
{
    struct Key {
        const char* file;
        const char* root;
        const char* attribute;
        const char* value;
    };
    const Key keys[] = {
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "type", "rifle"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "rate_of_fire", "0.8"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "auto_mode", "false"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "magazine_capacity", "5"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "max_bullets_count", "50"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "emit_node_name", "pin_shot"},
        {"Models/weapons/rifle_bolt/rifle_bolt.xml", "weapon", "accuracy", "0.95"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "type", "pistol"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "grip_type", "pistol"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "rate_of_fire", "4"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "auto_mode", "false"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "magazine_capacity", "8"},
        {"Models/weapons/pistol/pistol.xml", "weapon", "max_bullets_count", "64"},
        {"Models/weapons/bullets/rifle.xml", "bullet", "ballistic", "true"},
        {"Models/weapons/bullets/rifle.xml", "bullet", "ballistic_dist_fp", "150"},
        {"Models/weapons/bullets/rifle.xml", "bullet", "speed", "800"},
        {"Models/weapons/bullets/rifle.xml", "bullet", "damage", "60"},
        {"Models/weapons/bullets/pistol.xml", "bullet", "speed", "350"},
        {"Models/weapons/bullets/pistol.xml", "bullet", "effective_range", "50"},
        {"Models/weapons/bullets/pistol.xml", "bullet", "damage", "25"},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.file) + " " + key.attribute);
        XMLClass document;
        ASSERT_EQ(document.Read(Text(key.file), 0), 0u);
        ASSERT_NE(document.GetName(), nullptr);
        EXPECT_STREQ(document.GetName(), key.root);
        const XMLAttribute* attribute = document.GetAttribute(key.attribute);
        ASSERT_NE(attribute, nullptr);
        EXPECT_STREQ(attribute->GetValue(), key.value);
    }
    // The weapons' elements: their key bindings, muzzle flash on the muzzle pin, noises and
    // catalogue block; the pistol bullet's whiz sounds and tracer.
    for (const DemoWeapon& w : kWeapons) {
        SCOPED_TRACE(w.name);
        XMLClass weapon;
        ASSERT_EQ(weapon.Read(Text(std::string("Models/weapons/") + w.name + "/" + w.name + ".xml"), 0), 0u);
        const XMLElement* controller = weapon.GetElement("controller");
        ASSERT_NE(controller, nullptr);
        EXPECT_NE(controller->GetElement("bindings"), nullptr);
        for (const char* particles : {"particles", "particles_3"}) {
            const XMLElement* list = weapon.GetElement(particles);
            ASSERT_NE(list, nullptr) << particles;
            const XMLElement* flash = list->GetFirstElement();
            ASSERT_NE(flash, nullptr) << particles;
            ASSERT_NE(flash->GetAttribute("pin"), nullptr);
            EXPECT_STREQ(flash->GetAttribute("pin")->GetValue(), "pin_shot");
            EXPECT_NE(flash->GetAttribute("path"), nullptr);
        }
        const XMLElement* noises = weapon.GetElement("noise_system");
        ASSERT_NE(noises, nullptr);
        EXPECT_NE(noises->GetElement("shoot"), nullptr);
        EXPECT_NE(weapon.GetElement("gui"), nullptr);
    }
    XMLClass bullet;
    ASSERT_EQ(bullet.Read(Text("Models/weapons/bullets/pistol.xml"), 0), 0u);
    EXPECT_NE(bullet.GetResourceFilename("trace_particle"), nullptr);
    const XMLElement* sounds = bullet.GetElement("sounds");
    ASSERT_NE(sounds, nullptr);
    int whiz = 0;
    for (const XMLElement* s = sounds->GetFirstElement(); s; s = s->GetNextElement()) {
        const XMLAttribute* type = s->GetAttribute("type");
        whiz += type && std::string(type->GetValue()) == "whiz" && s->GetAttribute("path");
    }
    EXPECT_EQ(whiz, 2);
}

// The weapons' definitions make their aim and reload modes: the rifle aims through its scope, the
// pistol over its sights; both reload with the magazine 0.8 s before the clip ends.
TEST(WeaponFiles, TheDefinitionsMakeTheAimAndReloadModes)
{
    struct Case {
        const char* name;
        float fov;
        float sway;
        bool hidden_weapon;
        const char* scope;  // the scope picture the definition names, null for none
    };
    const Case cases[] = {{"rifle_bolt", 0.35f, 0.2f, true, "textures\\weapons\\scope.dds"},
                          {"pistol", 0.8f, 0.1f, false, nullptr}};
    const std::set<std::string> built = BuiltFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wsModeCreator::RegisterDefaults();
        XMLClass definition;
        ASSERT_EQ(definition.Read(Text(std::string("Models/weapons/") + c.name + "/" + c.name + ".xml"), 0), 0u);
        wsWeapon weapon;
        weapon.Initialize();
        weapon.ParseXMLElement(&definition);
        auto* aim = dynamic_cast<wsModeAim*>(weapon.GetModeAim());
        ASSERT_NE(aim, nullptr);
        EXPECT_FLOAT_EQ(aim->GetFov(), c.fov);
        EXPECT_FLOAT_EQ(aim->GetSway(), c.sway);
        EXPECT_EQ(aim->GetHiddenWeaponFlag(), c.hidden_weapon);
        auto* reload = dynamic_cast<wsModeReload*>(weapon.GetMode(WS_WM_RELOAD));
        ASSERT_NE(reload, nullptr);
        EXPECT_EQ(dynamic_cast<wsModeReloadShotgun*>(reload), nullptr);
        EXPECT_FLOAT_EQ(reload->GetBulletReloadDelay(), 0.0f);
        const XMLElement* element = definition.GetElement("wsModeAim");
        ASSERT_NE(element, nullptr);
        const XMLAttribute* texture = element->GetAttribute("hud_texture");
        ASSERT_EQ(texture != nullptr, c.scope != nullptr);
        if (!c.scope) continue;
        EXPECT_STREQ(texture->GetValue(), c.scope);
        EXPECT_TRUE(built.count("textures/weapons/scope.dds"));
    }
}

}  // namespace
}  // namespace tvk::test
