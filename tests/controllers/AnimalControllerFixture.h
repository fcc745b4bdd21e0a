// AnimalControllerFixture: an animal's clips on the demo figure ("anims/animal/deer.def") and an
// actor of the actor tests' world driven by csControllerAnimal, with the figure's objects as its
// physics bodies (body i is object i) and the template's controller element parsed.
//
// The descriptor (all upright, unaimed): standing and walking forward masters (one second); one
// second "hit" clips for the zones "hit_zone_rest" and "head_zone", one stumble and one knock-down
// each; a looping stumble for "legs_zone" (loop_hit 0.4, 0.3, blend 0.1); a death clip for
// "hit_zone_rest" and "head_zone", standing or walking (death time 0.5 s); for "tail_zone" only a knock-down hit, which
// serves as its death; "wing_zone" has nothing. A transition starts a walk with a turn to the right
// by 90 degrees (none for running). The hit and death clips are in "hit_any" (the hit
// category a clip without hit timings reports). Tilt clips for walking and running while upright.
//
// The template's zones: "head_zone" (bone "head"), "legs_zone" ("arm_l" on its left side),
// "neck_zone" ("spine", no animation), "tail_zone" ("arm_r" on its right side), "wing_zone"
// ("arm_r" on its left side).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerAnimal.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "objects/DamageInfo.h"

namespace tvk::test {

inline const char* AnimalControllerElement()
{
    return "<controller>"
           "<die_animation enabled=\"true\" enabled_for_granade=\"false\"/>"
           "<hit_params min_stumble_dist=\"2\" max_stumble_dist=\"12\" min_stumble_probability=\"1\" "
           "max_stumble_probability=\"0\" nail_max_dist=\"5\" nail_probability=\"1\"/>"
           "<hit_category name=\"head_zone\"><bone name=\"head\"/></hit_category>"
           "<hit_category name=\"legs_zone\"><bone name=\"arm_l\" side=\"left\"/></hit_category>"
           "<hit_category name=\"neck_zone\" no_animation=\"true\"><bone name=\"spine\"/></hit_category>"
           "<hit_category name=\"tail_zone\"><bone name=\"arm_r\" side=\"right\"/></hit_category>"
           "<hit_category name=\"wing_zone\"><bone name=\"arm_r\" side=\"left\"/></hit_category>"
           "</controller>";
}

class AnimalControllerFixture : public AIControllerFixture {
public:
    AnimalControllerFixture()
    {
        csControllerAnimal::ResetGlobalParams();
        anim.WriteClip("anims/animal/idle.ani", AIClip(31));
        anim.WriteClip("anims/animal/walk.ani", AIClip(31));
        anim.WriteClip("anims/animal/hit.ani", AIClip(31));
        anim.WriteClip("anims/animal/tilt.ani", AIClip(16));
        const std::string state = ", stand, upright, noaim, noinjury\n";
        // Clips without hit timings report "hit_any" as the playing hit category.
        const std::string hitState = ", hit_any" + state;
        anim.WriteText("anims/animal/deer.def",
                       "#animation\n{\n"
                       "file = anims/animal/idle.ani\ncategories = master" + state +
                       "file = anims/animal/walk.ani\ncategories = master, walk, forward, upright, noaim, noinjury\n"
                       "file = anims/animal/hit.ani\ncategories = hit, hit_stumble, hit_zone_rest|head_zone" +
                       hitState +
                       "file = anims/animal/hit.ani\ncategories = hit, hit_knock_down, hit_zone_rest|head_zone" +
                       hitState +
                       "file = anims/animal/hit.ani\ncategories = hit, hit_stumble, legs_zone" + hitState +
                       "loop_hit = true, 0.4, 0.3\nblend_time = 0.1\n"
                       "file = anims/animal/hit.ani\ncategories = death, hit_knock_down, hit_zone_rest|head_zone, "
                       "hit_any, stand|walk, forward, upright, noaim, noinjury\ndie_part_length = 0.5\n"
                       "file = anims/animal/hit.ani\ncategories = hit, hit_knock_down, tail_zone" + hitState +
                       "die_part_length = 0.7\n"
                       "file = anims/animal/tilt.ani\ncategories = transition, stand, upright, noaim, noinjury, twalk, "
                       "tstraferight90, tupright, tnoaim, ttforward\n"
                       "file = anims/animal/tilt.ani\ncategories = walk_left_tilt|walk_right_tilt|run_left_tilt|"
                       "run_right_tilt, upright\n"
                       "}\n");
        descriptor = anim.managers.descriptors->create("anims/animal/deer.def");
        descriptor->LoadAllAnimations();
        anim.settle();
    }
    ~AnimalControllerFixture() { csControllerAnimal::ResetGlobalParams(); }
    AnimalControllerFixture(const AnimalControllerFixture&) = delete;
    AnimalControllerFixture& operator=(const AnimalControllerFixture&) = delete;

    template <class ControllerClass = csControllerAnimal>
    Actor* AddAnimal(uint32_t id, const char* element = AnimalControllerElement())
    {
        Actor* animal = AddActor<ControllerClass>(id);
        MeshContainer* container = animal->GetAnimationMixer()->GetMeshContainer();
        container->AllocateRBMaps(container->GetObjectCount());
        for (int32_t i = 0; i < container->GetObjectCount(); ++i) container->GetRbToObjMap()[i] = i;
        XMLClass xml;
        if (element) {
            // An element that does not read leaves the animal without one (its tests then fail on
            // what it lacks): the fuzz targets use this fixture without the test framework.
            const std::string text = std::string("<?xml version=\"1.0\"?>") + element;
            if (xml.Read(text.c_str(), 0) == 0) Animal(*animal).ParseXMLElement(&xml);
        }
        return animal;
    }
    static csControllerAnimal& Animal(BaseActor& actor)
    {
        return *static_cast<csControllerAnimal*>(actor.GetControllerActor());
    }
    // The figure's object (and physics body) of a bone; -1 when none.
    static int32_t Part(BaseActor& actor, const char* bone)
    {
        MeshContainer* container = actor.GetAnimationMixer()->GetMeshContainer();
        for (int32_t i = 0; i < container->GetObjectCount(); ++i)
            if (std::string(container->GetObjectName(i)) == bone) return i;
        return -1;
    }
    // A hit on the bone, `side` along its Y axis from it, shot from `distance` units away, with a
    // bucket value.
    static void HitOn(DamageInfo& hit, BaseActor& actor, const char* bone, float side, float distance, float bucket)
    {
        VECTOR3 position(0.0f, 0.0f, 0.0f);
        QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
        actor.GetAnimationMixer()->GetAnimableObject()->GetAffineParts(CalcStringCRC32(bone), &position, &rotation);
        hit.SetHitPartIndex(Part(actor, bone));
        hit.SetHitPosition(position + rotation * VECTOR3(0.0f, side, 0.0f));
        hit.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
        hit.SetSourcePosition(Animal(actor).GetPosition() + VECTOR3(distance, 0.0f, 0.0f));
        hit.SetHitBucketValue(bucket);
    }
};

}  // namespace tvk::test
