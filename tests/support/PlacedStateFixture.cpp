/*
 * Sets up four placed objects and turns their save state into one flat byte image and back. Save
 * lets the objects and then the material replacement list write into a stream, and puts the
 * stream's counts, flags and strings ahead of its data. Load takes that frame apart, refills a
 * stream and reads in the same order. The transform statics and the replacement list are shared by
 * the whole program, so only one scene should be alive at a time.
 */
#include "support/PlacedStateFixture.h"

#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "foundation/scStream.h"

namespace tvk::test {

namespace {

constexpr uint32_t kNode = 0x1234;
constexpr size_t kStreamRoom = 1 << 16;

}  // namespace

PlacedScene::PlacedScene()
{
    TransformObject::ResetStatics();
    GeometricObject::DestroyMaterialReplacementList();
    owner.SetID(1);
    bound.SetID(2);
    runtime.SetID(3);
    shape.SetID(4);
    runtime.SetFlag(BaseObject::FLAG_RUNTIME);
    bound.SetBaseMatrix(MATRIX4(VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), VECTOR3(5, 0, 5)));
    bound.AddToWorld();
    owner.animable.nodes.insert(kNode);
    // "skin" is on neither renderable: it is there so that Play has a material to put in place of
    // "base".
    for (const char* name : {"base", "skin", "cloth"}) geometry.AddMaterial(name);
    first.materials = {geometry.Find("base"), geometry.Find("cloth")};
    second.materials = {geometry.Find("base")};
    shape.renderables = {&first, &second};
}

PlacedScene::~PlacedScene()
{
    // Runs while the members are still alive, since they are destroyed only after this body.
    GeometricObject::DestroyMaterialReplacementList();
    TransformObject::ResetStatics();
}

void PlacedScene::Play()
{
    owner.BindObject(&bound, kNode);
    bound.SetPosition(VECTOR3(6, 1, 6));
    runtime.SetPositionAndRotation(VECTOR3(0, 2, 0), VECTOR3(0, 1, 0));
    shape.ReplaceMaterial("base", "skin");
    shape.CreateMaterialCopy("cloth");
    shape.ReplaceAllMaterials("skin");
}

std::vector<uint8_t> PlacedScene::Save()
{
    std::vector<uint8_t> data(kStreamRoom);
    scStream stream;
    stream.Initialize(data.data(), int(data.size()), 0);
    TransformObject* objects[] = {&owner, &bound, &runtime, &shape};
    for (TransformObject* object : objects)
        if (!object->SaveState(stream)) return {};
    if (!GeometricObject::SaveMaterialReplacementList(stream)) return {};

    ByteWriter out;
    out.u16(uint16_t(stream.GetNumObjects()));
    out.u16(uint16_t(stream.GetFlagCursor()));
    out.bytes(stream.GetFlagsPtr(), stream.GetFlagsSize());
    out.u8(uint8_t(stream.GetNumStrings()));
    // Strings are numbered from 1 when read from the stream, but Load inserts them from 0.
    for (uint32_t i = 1; i <= stream.GetNumStrings(); ++i) {
        const char* text = stream.GetString(i);
        out.bytes(text, uint32_t(std::strlen(text)) + 1);
    }
    out.bytes(data.data(), stream.GetDataSize());
    return out.buffer();
}

bool PlacedScene::Load(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    uint16_t object_count = 0;
    uint16_t flag_count = 0;
    uint8_t string_count = 0;
    if (!in.u16(object_count) || !in.u16(flag_count)) return false;
    // Rounds up to whole bytes: 9 flags take (9 + 7) / 8 = 2, and no flags take none.
    const uint32_t flag_bytes = (uint32_t(flag_count) + 7) / 8;
    const uint8_t* flags = in.view(flag_bytes);
    if (!flags || !in.u8(string_count)) return false;
    std::vector<std::string> strings;
    for (uint8_t i = 0; i < string_count; ++i) {
        std::string text;
        uint8_t c = 0;
        while (in.u8(c) && c) text.push_back(char(c));
        // The loop above also ends when the input runs out; this check tells that case from a
        // terminator.
        if (!in.ok()) return false;
        strings.push_back(text);
    }
    // A copy, because the stream takes a writable buffer while the input is const.
    std::vector<uint8_t> rest(data + in.position(), data + size);

    scStream stream;
    stream.Initialize(rest.data(), int(rest.size()), int(rest.size()));
    stream.SetNumObjects(object_count);
    stream.SetNumFlags(flag_count);
    if (flag_bytes) std::memcpy(stream.GetFlagsPtr(), flags, flag_bytes);
    stream.SetNumStrings(uint32_t(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) stream.InsertString(uint32_t(i), strings[i].c_str());

    TransformObject* objects[] = {&owner, &bound, &runtime, &shape};
    for (TransformObject* object : objects)
        if (!object->LoadState(stream)) return false;
    return GeometricObject::LoadMaterialReplacementList(stream);
}

std::vector<NamedInput> PlacedStateSeeds()
{
    // Each scene has its own block, so the first one's destructor clears the shared state before
    // the second is built.
    std::vector<NamedInput> seeds;
    {
        PlacedScene scene;
        seeds.push_back({"untouched.bin", scene.Save()});
    }
    {
        PlacedScene scene;
        scene.Play();
        seeds.push_back({"played.bin", scene.Save()});
    }
    return seeds;
}

}  // namespace tvk::test
