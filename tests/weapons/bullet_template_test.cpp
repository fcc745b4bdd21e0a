// Bullet files and their templates: every key of a file reaches the prototype, the order in
// which the flag keys apply, files and paths that do not load, the list of templates, and the
// pool of bullets that a template reuses shot after shot.
#include <gtest/gtest.h>

#include <string>

#include "foundation/CRC32.h"
#include "objects/ObjectTypes.h"
#include "weapons/BulletFixture.h"

namespace tvk::test {
namespace {

using BulletTemplateTest = BulletFixture;

// One file sets the keys together, and the values are read back from the template's prototype
// bullet. Values in capitals such as TRUE and EXPLOSION are read like those in small letters.
TEST_F(BulletTemplateTest, EveryKeyOfAFileReachesThePrototype)
{
    wsBulletTemplate* bullets = Template(
        "every_key",
        "speed=\"350\" effective_range=\"50\" esr_distance=\"7\" mass=\"0.5\" damage=\"30\" bullet_type=\"Rocket\" "
        "life_time=\"4\" after_hit_life_time=\"1.5\" up_offset=\"0.25\" bind_time=\"2\" hit_bucket_value=\"3\" "
        "bullet_camera_enabled=\"TRUE\" trace_speed=\"90\" effect_category=\"knife\" acceleration=\"12\" "
        "acceleration_time=\"0.5\" ballistic_dist_fp=\"150\" bot_damage=\"11\" hud_texture_ix=\"4\" "
        "trophy_integrity=\"0.75\" bullet_flags=\"(stuck effect_fire\" jumping=\"true\" explode_on_impact=\"true\" "
        "rotation_speed=\"6\" rotate=\"true\" ballistic=\"true\" category_name=\"Rifle\" "
        "bullet_camera_category_name=\"Slow\"",
        "<explosion damage=\"80\" radius=\"6\" impuls=\"40\" hurts_owner=\"false\"/>"
        "<noise_explosion duration=\"2\" volume=\"3\" min_range=\"4\" max_range=\"5\"/>"
        "<particles><p path=\"fx\\trail.ptd\" type=\"trail\" pin=\"tail\"/><p path=\"fx\\boom.ptd\" type=\"EXPLOSION\"/>"
        "<p path=\"\" type=\"trail\"/><p path=\"fx\\x.ptd\" type=\"smoke\"/></particles>");
    // Stops the test here, since the prototype is reached through this pointer on the next line.
    ASSERT_NE(bullets, nullptr);
    const wsBullet& b = *bullets->GetTemplateBullet();
    // Booleans and enum values are turned into floats so that one table can hold every kind of
    // key. The maximum damage to a player is not in the file; it takes the explosion's damage of
    // 80.
    struct Case {
        const char* key;
        float value;
        float expected;
    };
    const Case cases[] = {
        {"speed", b.GetSpeed(), 350.0f},
        {"effective_range", b.GetEffectiveRange(), 50.0f},
        {"esr_distance", b.GetESRDistance(), 0.0f},
        {"mass", b.GetMass(), 0.5f},
        {"damage", b.GetDamage(), 30.0f},
        {"bullet_type", float(b.GetBulletType()), float(BULLET_TYPE_ROCKET)},
        {"life_time", b.GetLifeTime(), 4.0f},
        {"after_hit_life_time", b.GetAfterHitLifeTime(), 1.5f},
        {"up_offset", b.GetUpOffset(), 0.25f},
        {"bind_time", b.GetBindTime(), 2.0f},
        {"hit_bucket_value", b.GetHitBucketValue(), 3.0f},
        {"bullet_camera_enabled", float(b.GetBulletCameraEnabled()), 1.0f},
        {"trace_speed", b.GetTraceSpeed(), 90.0f},
        {"effect_category", float(b.GetEffectCategory()), 5.0f},
        {"acceleration", b.GetAcceleration(), 12.0f},
        {"acceleration_time", b.GetAccelerationTime(), 0.5f},
        {"ballistic_dist_fp", b.GetBallisticDistFP(), 150.0f},
        {"bot_damage", b.GetBotDamage(), 11.0f},
        {"hud_texture_ix", float(b.GetHudTextureIx()), 4.0f},
        {"trophy_integrity", b.GetTrophyIntegrity(), 0.75f},
        {"rotation_speed", b.GetRotationSpeed(), 6.0f},
        {"explosion damage", b.GetExplosionDamage(), 80.0f},
        {"explosion radius", b.GetExplosionRadius(), 6.0f},
        {"explosion impuls", b.GetExplosionImpulse(), 40.0f},
        {"hurts_owner", float(b.GetHurtsOwner()), 0.0f},
        {"max_damage_to_player follows the explosion damage", b.GetMaxDamageToPlayer(), 80.0f},
        {"noise duration", bullets->GetExplosionNoise().duration, 2.0f},
        {"noise max range", bullets->GetExplosionNoise().max_range, 5.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.value, c.expected) << c.key;
    // The flag list gives the first two bits, with its opening bracket ignored, and the four
    // boolean keys add the rest to them instead of replacing them.
    EXPECT_EQ(b.GetBulletFlags(), BULLET_FLAG_STUCK | BULLET_FLAG_EFFECT_FIRE | BULLET_FLAG_JUMPING |
                                      BULLET_FLAG_EXPLODE_ON_IMPACT | BULLET_FLAG_ROTATE | BULLET_FLAG_BALLISTIC);
    EXPECT_STREQ(bullets->GetCategoryName(), "Rifle");
    EXPECT_STREQ(bullets->GetBulletCameraCategoryName(), "Slow");
    // Four entries are in the file and two are kept, in the file's order, so an index here need
    // not be the entry's place in the file.
    ASSERT_EQ(bullets->GetParticles().size(), 2u) << "an empty path and an unknown type are skipped";
    EXPECT_EQ(bullets->GetParticles()[0].type, BULLET_PARTICLE_TRAIL);
    // A pin is stored as the CRC32 of its name, and 0 stands for an entry that names none.
    EXPECT_EQ(bullets->GetParticles()[0].pin, CalcStringCRC32("tail"));
    EXPECT_EQ(bullets->GetParticles()[1].type, BULLET_PARTICLE_EXPLOSION);
    EXPECT_EQ(bullets->GetParticles()[1].pin, 0u);
    EXPECT_EQ(b.GetType(), uint32_t(OT_BULLET));
    EXPECT_TRUE(b.IsRuntime());
    EXPECT_FALSE(b.ShouldSave());
    // The prototype is held as const, so the cast is needed to ask for its type name.
    EXPECT_STREQ(const_cast<wsBullet&>(b).getObjTypeName(), "wsBullet");
}

// Other tests build on these defaults: bullets without a speed key fly at 500, and the piercing
// test expects a damage of 25. The values are compared exactly because no arithmetic touches them.
TEST_F(BulletTemplateTest, AFileThatSetsNothingKeepsTheDefaults)
{
    wsBulletTemplate* bullets = Template("plain", "");
    ASSERT_NE(bullets, nullptr);
    const wsBullet& b = *bullets->GetTemplateBullet();
    EXPECT_EQ(b.GetSpeed(), 500.0f);
    EXPECT_EQ(b.GetEffectiveRange(), 500.0f);
    EXPECT_EQ(b.GetDamage(), 25.0f);
    EXPECT_EQ(b.GetBotDamage(), -1.0f);
    EXPECT_EQ(b.GetMass(), 0.01f);
    EXPECT_EQ(b.GetHitBucketValue(), 10.0f);
    EXPECT_EQ(b.GetTrophyIntegrity(), 1.0f);
    EXPECT_EQ(b.GetTextID(), kNone32);
    EXPECT_EQ(b.GetBulletFlags(), 0u);
    EXPECT_TRUE(b.GetHurtsOwner());
    // The jumping flag changes this value to 16, as the flag test checks, so it is not independent
    // of the flags.
    EXPECT_EQ(b.GetCollisionType(), 8);
}

TEST_F(BulletTemplateTest, FlagKeysApplyInTheFilesKeyOrder)
{
    struct Case {
        const char* attributes;
        uint32_t flags;
    };
    // In the third row the list sets three bits, then "false" and "no" each clear one, which
    // leaves ballistic. In the fourth, "tracer" starts with the trace word and "effect_flashy"
    // with the flash one, while the lone bracket and "bogus" match nothing.
    const Case cases[] = {
        // The flag list replaces the word that the camera key set before it.
        {"mesh_visible_only_in_bullet_camera=\"true\" bullet_flags=\"hidden\"", BULLET_FLAG_HIDDEN},
        {"mesh_visible_only_in_bullet_camera=\"true\"", BULLET_FLAG_MESH_ONLY_IN_BULLET_CAMERA},
        // The four booleans after it set or clear their bits.
        {"bullet_flags=\"jumping rotate ballistic\" jumping=\"false\" rotate=\"no\"", BULLET_FLAG_BALLISTIC},
        // Words select a flag by their start; unknown ones are ignored.
        {"bullet_flags=\"( no_inner_zones_please tracer effect_flashy bogus\"",
         BULLET_FLAG_NO_INNER_ZONES | BULLET_FLAG_TRACE | BULLET_FLAG_EFFECT_FLASH},
    };
    int n = 0;
    for (const Case& c : cases) {
        wsBulletTemplate* bullets = Template("flags" + std::to_string(n++), c.attributes);
        ASSERT_NE(bullets, nullptr) << c.attributes;
        EXPECT_EQ(bullets->GetTemplateBullet()->GetBulletFlags(), c.flags) << c.attributes;
    }
    wsBulletTemplate* jumping = Template("jumping", "jumping=\"true\"");
    EXPECT_EQ(jumping->GetTemplateBullet()->GetCollisionType(), 16) << "a jumping bullet collides as a grenade";
}

// Beyond the range R the damage falls to 0 over a band of 0.05 R, so R must stay above zero. At
// 0.5 the band is still 0.025 wide and the value is accepted, however small; text that is no
// number ends at the default as well.
TEST_F(BulletTemplateTest, AZeroOrNegativeEffectiveRangeKeepsTheDefault)
{
    // The damage falloff divides by a share of the range.
    struct Case {
        const char* value;
        float range;
    };
    const Case cases[] = {{"0", 500.0f}, {"-20", 500.0f}, {"0.5", 0.5f}, {"nonsense", 500.0f}};
    int n = 0;
    for (const Case& c : cases) {
        wsBulletTemplate* bullets = Template("range" + std::to_string(n++), std::string("effective_range=\"") + c.value + "\"");
        ASSERT_NE(bullets, nullptr);
        EXPECT_EQ(bullets->GetTemplateBullet()->GetEffectiveRange(), c.range) << c.value;
    }
}

TEST_F(BulletTemplateTest, FilesAndPathsThatDoNotLoadKeepNothing)
{
    // Three ways for a file to be refused: the root element's name differs only in case, it is
    // another element, or the XML is not closed.
    WriteFile("bullets/capital.xml", kXmlHeader + "<Bullet speed=\"10\"/>");
    WriteFile("bullets/other.xml", kXmlHeader + "<weapon/>");
    WriteFile("bullets/broken.xml", kXmlHeader + "<bullet speed=\"10\"");
    // One character over the limit, so it is refused for its length.
    const std::string longest(wsBulletTemplate::kMaxPathLength + 1, 'a');
    const char* refused[] = {"bullets/capital.xml", "bullets/other.xml", "bullets/broken.xml", "bullets/missing.xml",
                             longest.c_str(), "a.x", "", nullptr};
    // A null path must be refused without being read. The message needs its own text for it,
    // because a null string cannot be printed.
    for (const char* path : refused) EXPECT_EQ(wsBulletTemplate::CreateTemplate(path), nullptr) << (path ? path : "null");
    // A load that fails must not leave an empty template in the list, where indexes and later
    // lookups would find it.
    EXPECT_EQ(wsBulletTemplate::GetCount(), 0);
}

TEST_F(BulletTemplateTest, ALongerPathIsRefusedRatherThanCutToAFileThatExists)
{
    // 8 characters of folder, 243 of name and 4 of extension make 255, the longest path allowed.
    const std::string longest = "bullets/" + std::string(243, 'a') + ".xml";
    ASSERT_EQ(longest.size(), wsBulletTemplate::kMaxPathLength);
    WriteFile(longest, kXmlHeader + "<bullet speed=\"10\"/>");
    EXPECT_NE(wsBulletTemplate::CreateTemplate(longest.c_str()), nullptr) << "255 characters load";
    // Empties the list, so that the template just loaded can neither be found by the next call nor
    // be counted at the end.
    wsBulletTemplate::DestroyAll();
    // With its last character cut off, this path would name the file written above and load it, so
    // a null result shows that it was refused.
    EXPECT_EQ(wsBulletTemplate::CreateTemplate((longest + "x").c_str()), nullptr) << "256 are never cut to 255";
    EXPECT_EQ(wsBulletTemplate::GetCount(), 0);
}

// Names are stored in small letters with backslashes. CreateTemplate brings its path into that
// form before it searches, so other spellings find the same template, whereas GetIdx compares the
// name as given and needs the stored form.
TEST_F(BulletTemplateTest, ATemplateIsLoadedOnceUnderItsNormalisedName)
{
    WriteFile("Models/Weapons/Bullets/Rifle.xml", kXmlHeader + "<bullet speed=\"800\"/>");
    wsBulletTemplate* first = wsBulletTemplate::CreateTemplate("Models/Weapons/Bullets/Rifle.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "models\\weapons\\bullets\\rifle.xml");
    EXPECT_EQ(wsBulletTemplate::CreateTemplate("MODELS\\weapons\\bullets\\RIFLE.xml"), first);
    EXPECT_EQ(wsBulletTemplate::GetCount(), 1);
    EXPECT_EQ(wsBulletTemplate::GetIdx("models\\weapons\\bullets\\rifle.xml"), 0);
    EXPECT_EQ(wsBulletTemplate::GetIdx("Models\\Weapons\\Bullets\\Rifle.xml"), -1) << "names compare with case";
    EXPECT_EQ(wsBulletTemplate::Get("models\\weapons\\bullets\\rifle.xml"), first);
    EXPECT_EQ(wsBulletTemplate::Get(0), first);
    // An index past the end gives null, so a caller can test the result instead of checking the
    // count first.
    EXPECT_EQ(wsBulletTemplate::Get(1), nullptr);
    // Loading also fills the pool with bullets that are ready but not in use, so the first shots
    // need not create any.
    EXPECT_EQ(first->GetPoolCount(), wsBulletTemplate::kPreparedBullets);
    EXPECT_EQ(first->GetBusyCount(), 0);

    // Drops the pooled bullets but keeps the template and its place in the list, so PrepareBullets
    // can fill the pool again. DestroyAll removes the templates too, and the pointer first must
    // not be used after it.
    wsBulletTemplate::DestroyBullets();
    EXPECT_EQ(first->GetPoolCount(), 0);
    wsBulletTemplate::PrepareBullets();
    EXPECT_EQ(first->GetPoolCount(), wsBulletTemplate::kPreparedBullets);
    wsBulletTemplate::DestroyAll();
    EXPECT_EQ(wsBulletTemplate::GetCount(), 0);
}

// The pool grows by what is needed and does not shrink when bullets end. A slot that failed to
// come back would show as growth beyond 300 in the second round.
TEST_F(BulletTemplateTest, ThreeHundredBulletsInFlightAreAllReusedOnceTheyEnd)
{
    wsBulletTemplate* bullets = Template("sustained", "speed=\"10\"");
    ASSERT_NE(bullets, nullptr);
    std::vector<wsBullet*> fired;
    for (int i = 0; i < 300; ++i) fired.push_back(Fire(bullets));
    EXPECT_EQ(bullets->GetPoolCount(), 300);
    EXPECT_EQ(bullets->GetBusyCount(), 300);
    // Slots are handed out without gaps, so the pool index equals the order of firing.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(fired[size_t(i)]->GetPoolIndex(), i);

    // Each ends: its life time (none) and range do not matter; a hit-less flight ends at its
    // range, the after-hit time is 0, so the next frame frees the slot.
    for (wsBullet* bullet : fired) {
        bullet->SetLifeTime(0.001f);
        // This step outlasts the life time of 0.001 and ends the flight; the slot stays busy until
        // the following step.
        bullet->AdvanceTime(0.01f);
        bullet->AdvanceTime(0.01f);
    }
    EXPECT_EQ(bullets->GetBusyCount(), 0);

    std::vector<wsBullet*> again;
    for (int i = 0; i < 300; ++i) again.push_back(Fire(bullets));
    EXPECT_EQ(bullets->GetPoolCount(), 300) << "the pool did not grow: every slot came back";
    // The lists hold pointers, so equality means the same 300 objects in the same order and not
    // merely bullets that look alike.
    EXPECT_EQ(again, fired) << "slots are taken lowest first";
}

// A bullet may be deleted from outside its pool. Its entry must then become null and not busy,
// since a pointer left there would be handed out for the next shot.
TEST_F(BulletTemplateTest, ABulletDeletedByTheWorldLeavesItsSlotToAFreshOne)
{
    wsBulletTemplate* bullets = Template("deleted", "");
    wsBullet* bullet = Fire(bullets);
    // Copied before the delete, after which the bullet can no longer be asked.
    const int32_t index = bullet->GetPoolIndex();
    world.world.RemoveObjectFromWorld(bullet, true);
    delete bullet;
    EXPECT_EQ(bullets->GetPoolBullet(index), nullptr);
    EXPECT_FALSE(bullets->IsBusy(index));
    wsBullet* fresh = Fire(bullets);
    // The slot and not the address is compared, because the allocator may give the new bullet the
    // same memory as the deleted one.
    EXPECT_EQ(fresh->GetPoolIndex(), index);
    EXPECT_EQ(bullets->GetPoolBullet(index), fresh);
}

}  // namespace
}  // namespace tvk::test
