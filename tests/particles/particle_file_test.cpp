// The ".ptd" file, the registry and the flag word of particle definitions.
#include <gtest/gtest.h>

#include <cstring>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "particles/ValueColumns.h"
#include "support/FileRoots.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::Cells;
using tvk::test::EmptySlots;
using tvk::test::FileRoots;
using tvk::test::ParticleStatics;
using tvk::test::PtdImage;
using tvk::test::U32Array;

using Arrays = std::vector<std::vector<uint8_t>>;

// Packs the values into one array of the file, four bytes each, rather than one array per value.
// The memcpy keeps the exact bit pattern of the float.
std::vector<uint8_t> FloatArray(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float value : values) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        const std::vector<uint8_t> one = U32Array(word);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// The conversion to uint32_t keeps the bits of negative values, so -1 is stored as FFFFFFFF.
// Counts, lengths and marks below rely on this.
std::vector<uint8_t> IntArray(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t value : values) {
        const std::vector<uint8_t> one = U32Array(uint32_t(value));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// The first list is taken by value, so a shared prefix such as upToUvs can be extended many times
// without changing. The order matters, since the reader takes arrays by position.
Arrays Concat(Arrays a, const Arrays& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Loads a chunk image into a new definition; the result of the load.
int LoadImage(Particle& particle, const std::vector<uint8_t>& image)
{
    UChunkFile file("test.ptd", image.data(), uint32_t(image.size()));
    // The -2 tells an image whose chunk did not open apart from the loader's own failure, which
    // the tests expect as -1.
    if (!file.OpenChunk("Particle", UChunkFile::kAnyId, COT_NAME)) return -2;
    return particle.ParticleLoadFromChunk(file, "test.ptd");
}

// The file head up to the settings: five empty holders, no emitters, then `rest`.
Arrays Head(const Arrays& rest) { return Concat(Concat(EmptySlots(5), {U32Array(0)}), rest); }

// Saves a set of three definitions, empties the registry, loads one of them back and saves again.
// Equal bytes in both rounds show that neither reading nor writing loses or changes anything.
TEST(ParticleFile, DefinitionsRoundTripByteForByte)
{
    ParticleStatics statics;
    FileRoots roots;
    tvk::test::MakeFlameSet();
    Particle::ComputeFlags(false);
    ASSERT_TRUE(tvk::test::SaveAll());
    const char* names[] = {"particles\\demo\\flame", "particles\\demo\\ember", "particles\\smoke\\puff"};
    std::vector<std::vector<uint8_t>> first;
    for (const char* name : names) {
        first.push_back(tvk::test::SavedBytes(name));
        // Guards the comparison at the end: two empty or missing files would otherwise count as
        // equal.
        ASSERT_GT(first.back().size(), 100u) << name;
    }

    // Empties the registry, so the definitions found from here on can only come from the files
    // just written.
    Particle::Armageddon();
    // Only the flame is asked for. The other two arrive through its emitters, which is why the
    // count below is three.
    Particle* flame = Particle::LoadUnsafe("particles\\demo\\flame", true);
    ASSERT_NE(flame, nullptr);
    ASSERT_EQ(Particle::GetAllParticleCnt(), 3) << "the emitted definitions load with it";
    ASSERT_NE(flame->GetEmitter(1)->GetEmitted(), nullptr);
    EXPECT_STREQ(flame->GetEmitter(1)->GetEmitted()->GetName(), "particles\\smoke\\puff");
    EXPECT_EQ(flame->GetHolder(Particle::LIFETIME)->GetLockStatus(), 1);
    auto* uvs = static_cast<TextureUV*>(flame->GetHolder(Particle::UVS));
    EXPECT_STREQ(uvs->TextureName(0), "textures\\particles\\flame.dds");
    EXPECT_TRUE(uvs->IsPending(0)) << "no renderer knows the size";
    ASSERT_TRUE(tvk::test::SaveAll());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(tvk::test::SavedBytes(names[i]), first[i]) << names[i];
}

TEST(ParticleFile, EmittedNamesAreStoredRelativeToTheFile)
{
    ParticleStatics statics;
    FileRoots roots;
    tvk::test::MakeFlameSet();
    ASSERT_TRUE(tvk::test::SaveAll());
    const std::vector<uint8_t> bytes = tvk::test::SavedBytes("particles\\demo\\flame");
    const std::string text(bytes.begin(), bytes.end());
    // The flame lies in particles\demo, so ember in the same folder becomes .\ember and puff in
    // particles\smoke becomes ..\smoke\puff. Searching with the terminator keeps a longer name
    // from matching.
    EXPECT_NE(text.find(std::string(".\\ember") + '\0'), std::string::npos);
    EXPECT_NE(text.find(std::string("..\\smoke\\puff") + '\0'), std::string::npos);
}

TEST(ParticleFile, FlagWordAndRecordSize)
{
    ParticleStatics statics;
    struct Case {
        const char* what;
        int32_t flags;
        int32_t size;
    };
    Particle bare;
    Particle emitting;
    tvk::test::AddEmitter(emitting, 0, nullptr, {{"0", "1", "1"}});
    Particle cylindric;
    tvk::test::SetHolder(cylindric, Particle::GRAVITY, 0, {{"0", "0", "-1", "0"}});
    cylindric.SetSetting(Particle::COORDINATE_SYSTEM, 1);
    Particle spherical;
    tvk::test::SetHolder(spherical, Particle::GRAVITY, 0, {{"0", "0", "-1", "0"}});
    spherical.SetSetting(Particle::COORDINATE_SYSTEM, 2);
    Particle meshed;
    meshed.SetMeshName("meshes\\chip.msh");
    Particle spinning;
    spinning.SetMeshName("meshes\\chip.msh");
    tvk::test::SetHolder(spinning, Particle::ROTATION_VELOCITY, 0, {{"0", "1"}});
    Particle random;
    tvk::test::SetHolder(random, Particle::LIFETIME, 1, {{"1", "2"}});
    // One static call fills in the flags and record sizes of all the definitions above. They are
    // plain locals, yet it reaches them because constructing a Particle registers it. Both getters
    // are read only after this.
    Particle::ComputeFlags(false);

    // A bare record takes 12 bytes and each feature adds its own part: 28 for the constant
    // emitter, 36 for cylindric and 24 for spherical gravity, 32 for a mesh and 8 for the random
    // lifetime. Rotation velocity on a mesh changes the flags but adds no bytes.
    const std::pair<Particle*, Case> cases[] = {
        {&bare, {"no holders", 0x40, 12}},
        {&emitting, {"one constant emitter", 0x460, 40}},
        {&cylindric, {"cylindric gravity", 0x40 | 0x80 | 0x10 | 0x20, 12 + 36}},
        {&spherical, {"spherical gravity", 0x40 | 0x80 | 0x10, 12 + 24}},
        {&meshed, {"mesh", 0x6040, 12 + 32}},
        {&spinning, {"mesh and rotation velocity", 0x7040, 12 + 32}},
        {&random, {"random lifetime", 0x43, 20}},
    };
    for (const auto& [particle, expected] : cases) {
        EXPECT_EQ(particle->GetFlags(), expected.flags) << expected.what;
        EXPECT_EQ(particle->GetDataSize(), expected.size) << expected.what;
    }
    // The cylindric definition is the largest of the seven, with 12 + 36 = 48 bytes.
    EXPECT_EQ(Particle::GetMaxDataSize(), 48);
}

// Two definitions emit each other, so anything passed along the emitters meets its starting point
// again. The test checks both that the bits arrive and that the walk ends.
TEST(ParticleFile, ChildBitsFlowThroughEmitCyclesAndEnd)
{
    ParticleStatics statics;
    Particle a;
    Particle b;
    tvk::test::AddEmitter(a, 0, &b, {{"0", "1", "1"}});
    tvk::test::AddEmitter(b, 0, &a, {{"0", "1", "1"}});
    // Zoom is set on b alone, so a can get the flag only through its emitter.
    b.SetSetting(Particle::ENABLE_MASTER_ZOOM, 1);
    Particle::ComputeFlags(false);
    EXPECT_TRUE(a.GetFlags() & Particle::F_ZOOM);
    EXPECT_TRUE(b.GetFlags() & Particle::F_ZOOM);

    // The switch goes the other way round the cycle: set on b, it has to reach a through b's
    // emitter.
    b.SetUseRealTime(true);
    EXPECT_TRUE(a.UseRealTime()) << "the cycle is followed once";
    EXPECT_TRUE(b.UseRealTime());
}

TEST(ParticleFile, ShortFilesAndStopMarks)
{
    ParticleStatics statics;
    {
        Particle particle;
        // The image ends after the emitter count, which is still a valid file: loading gives 0,
        // and what was not stored keeps its default.
        ASSERT_EQ(LoadImage(particle, PtdImage(Head({}))), 0);
        for (int s = 0; s < Particle::kSettingCount; ++s)
            EXPECT_EQ(particle.GetSetting(s), Particle::SettingDefault(s)) << "setting " << s << " missing from the file";
        EXPECT_STREQ(particle.GetMeshName(), "");
        for (int slot = 0; slot < Particle::kHolderCount; ++slot) EXPECT_EQ(particle.GetHolder(slot), nullptr);
    }
    {
        // "orientation" -2 stops: holders 5-31 and later settings are skipped up to the mesh name.
        Particle particle;
        // The coordinate system is read before the mark and keeps its 1. The mark itself is not
        // stored, so orientation ends as 0. The next two arrays are then taken as the mesh name,
        // its length 3 and its bytes, instead of as holder 5.
        Arrays arrays = Head({U32Array(1), U32Array(uint32_t(-2)), U32Array(3), {'a', 'b', 'c'}});
        arrays = Concat(arrays, {U32Array(0), U32Array(0), U32Array(0), FloatArray({5.0f})});
        ASSERT_EQ(LoadImage(particle, PtdImage(arrays)), 0);
        EXPECT_EQ(particle.GetSetting(Particle::COORDINATE_SYSTEM), 1);
        EXPECT_EQ(particle.GetSetting(Particle::ORIENTATION), 0);
        EXPECT_EQ(particle.GetSetting(Particle::INHERIT_SPEED), 1);
        EXPECT_STREQ(particle.GetMeshName(), "abc");
        EXPECT_EQ(particle.GetHolder(Particle::PICTURE_FRAMES), nullptr);
    }
}

// The values lie on both sides of the allowed range, 7 and 99 above it and -1 below it. Each is
// replaced by 0 and the load still succeeds. The fifteen empty slots are needed because the
// effector setting is found by its position alone.
TEST(ParticleFile, SettingsOutsideTheirListsBecomeDefaults)
{
    ParticleStatics statics;
    Particle particle;
    // coordinate system 7, orientation 99, then the holders 5-19, effector coordinates -1.
    Arrays arrays = Concat(Head({U32Array(7), U32Array(99)}), EmptySlots(15));
    arrays.push_back(U32Array(uint32_t(-1)));
    ASSERT_EQ(LoadImage(particle, PtdImage(arrays)), 0);
    EXPECT_EQ(particle.GetSetting(Particle::COORDINATE_SYSTEM), 0);
    EXPECT_EQ(particle.GetSetting(Particle::ORIENTATION), 0);
    EXPECT_EQ(particle.GetSetting(Particle::EFFECTOR_COORDINATE_SYSTEM), 0);
}

// Two outcomes are kept apart. Bad contents within a holder cost only that holder and the load
// still gives 0, while an impossible emitter count or an array of the wrong byte size fails the
// whole load with -1.
TEST(ParticleFile, MalformedArraysFailTheLoadOrDropTheirHolder)
{
    ParticleStatics statics;
    struct Case {
        const char* what;
        Arrays arrays;
        int result;
        int emptySlot;  // a holder slot that must be empty afterwards (-1: none)
    };
    // In the first two cases the leading -1 codes leave two slots empty, so the broken holder is
    // the one for SPEED. The first case claims 2 keys and has 2 times, but only one value. The
    // setting and type code cases use arrays of 6 and 2 bytes where a 32-bit word is expected.
    const Case cases[] = {
        {"a keyed count that outruns its rows",
         {U32Array(uint32_t(-1)), U32Array(uint32_t(-1)), U32Array(0), IntArray({2}), FloatArray({0, 1}), FloatArray({3})},
         0, Particle::SPEED},
        {"a locked count of -2^31", {U32Array(uint32_t(-1)), U32Array(uint32_t(-1)), U32Array(2), IntArray({INT32_MIN})}, 0,
         Particle::SPEED},
        {"an emitter count beyond the file", Concat(EmptySlots(5), {IntArray({1000000})}), -1, -1},
        {"a setting array of the wrong size", Concat(Head({}), {std::vector<uint8_t>(6, 0)}), -1, -1},
        {"a type code array of the wrong size", {std::vector<uint8_t>(2, 0)}, -1, -1},
    };
    for (const Case& c : cases) {
        Particle particle;
        EXPECT_EQ(LoadImage(particle, PtdImage(c.arrays)), c.result) << c.what;
        // Slots are looked at only for the loads that succeed; the failing cases carry -1 here.
        if (c.emptySlot >= 0) {
            EXPECT_EQ(particle.GetHolder(c.emptySlot), nullptr) << c.what;
        }
    }
}

// Builds a complete file up to the mesh name. The empty slots add up to 5 + 15 + 2 + 1 + 1 + 5 + 1
// + 2 = 32 holders, with thirteen settings of 0 between them. The reader goes by position, so one
// slot too many or too few would make it take the mesh arrays for something else.
Arrays UpToMesh(const Arrays& mesh)
{
    // Head, coordinate system, orientation, holders 5-19, effector coordinates, holders 20-21,
    // local axes, holder 22, six settings, holder 23, team, holders 24-28, cut-off, holder 29,
    // impact type, holders 30-31: then the mesh name.
    Arrays arrays = Concat(Head({U32Array(0), U32Array(0)}), EmptySlots(15));
    arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(2));
    arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(1));
    for (int i = 0; i < 6; ++i) arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(1));
    arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(5));
    arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(1));
    arrays.push_back(U32Array(0));
    arrays = Concat(arrays, EmptySlots(2));
    return Concat(arrays, mesh);
}

TEST(ParticleFile, MeshNamesAreCheckedAgainstTheirLength)
{
    ParticleStatics statics;
    // The first case keeps a pointer into this string, so it has to outlive the table.
    const std::string name = "meshes\\chip.msh";
    struct Case {
        const char* what;
        Arrays mesh;
        int result;
        const char* meshName;
    };
    // The name has 15 characters and is stored without a terminator, so a length of 15 fits and 20
    // runs past the array. Only -1 means no name; -7 is an error. The 300 is refused although its
    // array really holds 300 bytes, because the limit is 259.
    const Case cases[] = {
        {"a fitting name", {IntArray({int32_t(name.size())}), std::vector<uint8_t>(name.begin(), name.end())}, 0, name.c_str()},
        {"no name", {IntArray({-1})}, 0, ""},
        {"a length over 259", {IntArray({300}), std::vector<uint8_t>(300, 'a')}, -1, ""},
        {"a length beyond its array", {IntArray({20}), std::vector<uint8_t>(name.begin(), name.end())}, -1, ""},
        {"a length without its array", {IntArray({4})}, -1, ""},
        {"a negative length", {IntArray({-7}), std::vector<uint8_t>(3, 'a')}, -1, ""},
    };
    for (const Case& c : cases) {
        Particle particle;
        EXPECT_EQ(LoadImage(particle, PtdImage(UpToMesh(c.mesh))), c.result) << c.what;
        // Checked after failed loads as well: a refused name must leave the mesh name empty, not
        // partly filled.
        EXPECT_STREQ(particle.GetMeshName(), c.meshName) << c.what;
    }
}

TEST(ParticleFile, TextureAndEmitterNamesAreCheckedAgainstTheirArrays)
{
    ParticleStatics statics;
    // The head covers slots 0 to 4 and the six empty ones 5 to 10, so the next holder read is slot
    // 11, the texture coordinates.
    const Arrays upToUvs = Concat(Head({U32Array(0), U32Array(0)}), EmptySlots(6));
    // Builds a holder of type 0 with one key: its count, its time, the four coordinates, then the
    // name lengths and the names. Only the last two arrays vary between the cases.
    auto uvs = [&](std::vector<uint8_t> lengths, std::vector<uint8_t> names) {
        return Concat(upToUvs, {IntArray({0}), IntArray({1}), FloatArray({0}), FloatArray({0, 0, 1, 1}), lengths, names});
    };
    // Five characters and a terminator make 6 bytes. The stored length leaves out the terminator,
    // so 5 is right, while 6 leaves no byte for it and 9 runs past the end.
    const std::string good = std::string("a.dds") + '\0';
    struct Case {
        const char* what;
        Arrays arrays;
        bool kept;
    };
    const Case cases[] = {
        {"names matching their lengths", uvs(IntArray({5}), std::vector<uint8_t>(good.begin(), good.end())), true},
        {"a length beyond the names", uvs(IntArray({9}), std::vector<uint8_t>(good.begin(), good.end())), false},
        {"a name without its terminator", uvs(IntArray({6}), std::vector<uint8_t>(good.begin(), good.end())), false},
        {"a negative length", uvs(IntArray({-1}), std::vector<uint8_t>(good.begin(), good.end())), false},
    };
    // A dropped holder leaves the arrays after it unread, so the rest of the file may fail too.
    for (const Case& c : cases) {
        Particle particle;
        const int result = LoadImage(particle, PtdImage(c.arrays));
        // Either sign of refusal counts, a failed load or a missing holder.
        EXPECT_EQ(result == 0 && particle.GetHolder(Particle::UVS) != nullptr, c.kept) << c.what;
    }

    // Builds a file with one emitter of type 0 that has one key. Its name length comes last,
    // followed by the name.
    auto emitter = [](std::vector<uint8_t> length, std::vector<uint8_t> name) {
        Arrays arrays = Concat(EmptySlots(5), {IntArray({1}), IntArray({0}), IntArray({1}), FloatArray({0}), FloatArray({0, 0}), length});
        // Having no name means having no array at all, not an empty one, so nothing is added after
        // a length of -1.
        if (!name.empty()) arrays.push_back(name);
        return arrays;
    };
    // Six characters plus the terminator make 7 bytes, so a length of 6 fits and 10 does not. The
    // length of 400 is refused for the limit of 259 alone, since its array holds 401 bytes.
    const std::string child = std::string(".\\none") + '\0';
    const std::vector<uint8_t> childBytes(child.begin(), child.end());
    const Case emitters[] = {
        {"a name matching its length", emitter(IntArray({6}), childBytes), true},
        {"a length beyond its array", emitter(IntArray({10}), childBytes), false},
        {"a length over 259", emitter(IntArray({400}), std::vector<uint8_t>(401, 'a')), false},
        {"no name", emitter(IntArray({-1}), {}), true},
    };
    for (const Case& c : emitters) {
        Particle particle;
        const int result = LoadImage(particle, PtdImage(c.arrays));
        EXPECT_EQ(result == 0 && particle.GetEmitter(0) != nullptr, c.kept) << c.what;
    }
}

TEST(ParticleRegistry, NamesFindOneDefinitionWhateverTheirCaseOrExtension)
{
    ParticleStatics statics;
    FileRoots roots;
    Particle* made = new Particle;
    tvk::test::SetHolder(*made, Particle::LIFETIME, 0, {{"2"}});
    ASSERT_EQ(made->ParticleSave("fire"), 0);
    // With the registry emptied, the first LoadUnsafe has to read the saved file. The later ones
    // must return that same object instead of loading a second copy.
    Particle::Armageddon();

    Particle* fire = Particle::LoadUnsafe("Fire", true);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(Particle::LoadUnsafe("fire.ptd", true), fire);
    EXPECT_EQ(Particle::LoadUnsafe("FIRE", true), fire);
    EXPECT_EQ(Particle::GetAllParticleCnt(), 1);
    // Only the lower case extension is taken off a name, although the names themselves match in
    // either case.
    EXPECT_EQ(Particle::LoadUnsafe("fire.PTD", true), nullptr) << "looks for fire.PTD.ptd";
    // A name over 259 characters is refused, even for a definition registered under it.
    const std::string longName(300, 'f');
    Particle* named = new Particle;
    named->SetName(longName.c_str());
    EXPECT_EQ(Particle::LoadUnsafe(longName.c_str(), true), nullptr);
    // Ids run from 0 to the count minus one, so the count itself is the first id without a
    // definition.
    EXPECT_EQ(Particle::GetParticleFromID(Particle::GetAllParticleCnt()), nullptr);
    // The checksum has to ignore case as well, or names that differ only in case would not agree
    // on it.
    EXPECT_EQ(Particle::NameChecksum("Fire"), Particle::NameChecksum("fIRE"));
}

TEST(ParticleRegistry, IdsMoveWhenADefinitionGoesAndItsEmittersForgetIt)
{
    ParticleStatics statics;
    Particle* a = new Particle;
    Particle* b = new Particle;
    Particle* c = new Particle;
    tvk::test::AddEmitter(*c, 0, b, {{"0", "1", "1"}});
    EXPECT_EQ(b->GetParticleID(), 1);
    // An id is a position in the registry, so c moves from 2 to 1 while a, which stands before the
    // gap, keeps 0. Ids must not be held across an unload. The emitter of c pointed at b and is
    // set to null, so it does not dangle.
    Particle::UnLoad(b);
    Particle::UnLoad(nullptr);
    EXPECT_EQ(c->GetParticleID(), 1);
    EXPECT_EQ(Particle::GetParticleFromID(1), c);
    EXPECT_EQ(c->GetEmitter(0)->GetEmitted(), nullptr);
    EXPECT_EQ(a->GetParticleID(), 0);
}

TEST(ParticleRegistry, SavingReportsFailuresAndWritesOnlyWhatChanged)
{
    ParticleStatics statics;
    FileRoots roots;
    Particle* particle = new Particle;
    // A new definition counts as unmodified, so saving succeeds without creating a file. The name
    // checked below is the one used for a definition without a name whose id is 0.
    EXPECT_EQ(particle->ParticleSave(nullptr), 0) << "nothing to write";
    EXPECT_FALSE(FileObject::FileExists("anonymous particle ID 0.ptd", 0xFFFFFFFF, 0xFFFFFFFF));
    particle->SetModificationStatus(true);
    EXPECT_EQ(particle->ParticleSave("missing_folder\\x"), -1);
    // A failed save must leave the mark set, or a later save would skip the definition and its
    // changes would be lost. Only the successful save below clears it.
    EXPECT_TRUE(particle->GetModificationStatus());
    EXPECT_EQ(particle->ParticleSave("written"), 0);
    EXPECT_FALSE(particle->GetModificationStatus());
}

}  // namespace

namespace {

// SyncFuzzSeeds must come back with an empty list, and every seed must load with 0. A -2 would
// mean its chunk did not even open, so the seed would never reach the particle reader.
TEST(ParticleFile, FuzzSeedsFollowTheFixture)
{
    const std::vector<tvk::test::NamedFile> seeds = tvk::test::ParticleFuzzSeeds();
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("particle", seeds), std::vector<std::string>{});
    ParticleStatics statics;
    for (const auto& seed : seeds) {
        Particle particle;
        EXPECT_EQ(LoadImage(particle, seed.bytes), 0) << seed.name;
    }
}

}  // namespace

namespace {

TEST(ParticleRegistry, ReloadingReadsTheFileAgain)
{
    ParticleStatics statics;
    FileRoots roots;
    Particle* made = new Particle;
    tvk::test::SetHolder(*made, Particle::LIFETIME, 0, {{"2"}});
    ASSERT_EQ(made->ParticleSave("again"), 0);
    // The lifetime now exists only in the file, so finding it again after the reload proves that
    // the file was read.
    made->SetHolder(Particle::LIFETIME, nullptr);
    const int id = Particle::RegisterZone(nullptr);
    // Has to come before the record is allocated, because GetDataSize depends on the computed
    // flags.
    Particle::ComputeFlags(false);
    std::vector<char> record(size_t(made->GetDataSize()), 0);
    made->InsertParticle(record.data(), id);
    EXPECT_EQ(made->ParticleReLoad(), 0);
    EXPECT_NE(made->GetHolder(Particle::LIFETIME), nullptr);
    // No call to ComputeFlags stands between the reload and this line, so the reload itself must
    // refresh the flags.
    EXPECT_EQ(made->GetFlags() & Particle::F_LIFE, Particle::F_LIFE);
    // The stored particles were laid out for the definition as it was before the reload, so their
    // storage is dropped.
    EXPECT_EQ(made->ZoneStorage(id), nullptr) << "its particles went";
    // No file has this name, and the reload reports that with 1 rather than 0.
    made->SetName("gone");
    EXPECT_EQ(made->ParticleReLoad(), 1);
    EXPECT_FALSE(Particle::IsArmageddonInProgress());
}

}  // namespace
