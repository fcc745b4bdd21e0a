// The weapon mixer: its chain waits for a mesh container, then carries the node-animation layer
// over the plain mixer's pose owner, and is built only once.
#include <gtest/gtest.h>

#include "anim/asAnimationMixer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "anim/asWeaponAnimationMixer.h"
#include "support/AnimFixture.h"

namespace tvk::test {
namespace {

// Follows a weapon mixer from having no mesh container to owning a chain, then compares it with a
// pinned weapon mixer and a plain mixer. SetMeshContainer is the step after which the chain
// exists; CreateAnimableObject and AdvanceTime before it leave the pointer null. GetComponent is
// asked by name on the chain's top object, so it shows that a layer is present without fixing its
// place.
TEST(WeaponMixer, NoChainBeforeAContainerThenTheNodeAnimationLayerAnswersOnTop)
{
    AnimFixture fixture;
    asWeaponAnimationMixer weapon;
    weapon.CreateAnimableObject();
    EXPECT_EQ(weapon.GetAnimableObject(), nullptr);
    weapon.AdvanceTime(0.1f);
    EXPECT_EQ(weapon.GetAnimableObject(), nullptr) << "a frame without a chain builds nothing";

    weapon.SetMeshContainer(fixture.Figure());
    auto* node = dynamic_cast<asNodeAnimationAnimableObject*>(weapon.GetAnimableObject());
    // Fatal on failure, because node is dereferenced below.
    ASSERT_NE(node, nullptr) << "the node-animation layer is the chain's top";
    EXPECT_EQ(weapon.GetAnimableObject()->GetComponent("NodeAnimation"), node);
    EXPECT_NE(dynamic_cast<asKeyframedAnimableObject*>(node->GetSourceAnimableObject()), nullptr);
    weapon.CreateAnimableObject();
    EXPECT_EQ(weapon.GetAnimableObject(), node) << "a later call leaves the chain";
    weapon.AdvanceTime(0.1f);

    asWeaponAnimationMixer pinned;
    // Set before the container, since the chain is there once SetMeshContainer returns and a later
    // create call leaves an existing one alone.
    pinned.SetPinPos(true);
    pinned.SetMeshContainer(fixture.Figure());
    ASSERT_NE(pinned.GetAnimableObject(), nullptr);
    EXPECT_NE(pinned.GetAnimableObject()->GetComponent("NodeAnimation"), nullptr);
    EXPECT_NE(pinned.GetAnimableObject()->GetComponent("PinPosBlender"), nullptr);

    asAnimationMixer plain;
    plain.SetMeshContainer(fixture.Figure());
    EXPECT_EQ(plain.GetAnimableObject()->GetComponent("NodeAnimation"), nullptr) << "only the weapon's chain";
}

}  // namespace
}  // namespace tvk::test
