/*
 * Stores the settings of one kind of grass and passes changes on to the generators that draw it. A
 * named property leads to a setter, which stores the value, repacks any affected corner bytes and,
 * for scale, wind, density, distance and orientation, runs a change callback that walks the
 * generator lists or the collection list. Colour and link changes raise a shared flag instead,
 * while size and texture coordinate changes are simply there for the next reader. Distances and
 * textures are static, so a set through one collection is seen by all of them.
 */
#include "materials/GrassCollection.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "files/TextureManager.h"
#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassGenerator.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "objects/PrefabPosition.h"

// Static despite the m_ prefix: one value for all collections, whereas the inverse distance
// derived from it is kept per collection because it also depends on that collection's maximum
// scale.
float GrassCollection::m_ng_distance = 0.0f;
float GrassCollection::m_wii_distance = 0.0f;
// Plain pointers obtained from the texture manager; this class overwrites or nulls them but never
// releases them.
TEXTURE_STRUCT* GrassCollection::m_ng_texture = nullptr;
TEXTURE_STRUCT* GrassCollection::m_wii_texture = nullptr;
baseString GrassCollection::m_ng_texture_filename;
baseString GrassCollection::m_wii_texture_filename;
// Holds plain pointers and owns nothing: the constructor appends, the destructor erases.
std::vector<GrassCollection*> GrassCollection::s_grass_collection_list;
// Gates only the change callbacks. Setters still store their values and packed bytes while it is
// false, and turning it back on replays nothing, so whoever disables updates must refresh the
// generators afterwards.
bool GrassCollection::s_update_enabled = true;
// This class only ever raises the flag by itself; it goes down through SetUpdateTexture(false), so
// the consumer has to clear it after acting on it.
bool GrassCollection::s_update_texture = true;

namespace {

// Declared ahead because the registry needs the function's address and the function's body needs
// the registry.
void ReleaseGrassCollectionProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_grass_collection_registry{&ReleaseGrassCollectionProperty};
void ReleaseGrassCollectionProperty(OrrimBaseProperty* property) { s_grass_collection_registry.Remove(property); }

// The pointer must hold the address of the GrassCollection object itself: a cast from void*
// applies no base-class offset and checks no type.
GrassCollection& AsCollection(void* object) { return *static_cast<GrassCollection*>(object); }

// The texture the shared billboard texture name asks for: at once in the editor, queued otherwise.
TEXTURE_STRUCT* LoadBillboardTexture(const baseString& name)
{
    // Without a texture manager the result is null, yet the calling setter has already stored the
    // file name, so a name can be set while its texture is null.
    TextureManager* textures = TextureManager::getInstance();
    if (!textures) return nullptr;
    if (g_is_editor_version) return textures->load(name.c_str(), 1, false);
    return textures->loadAsync(name.c_str(), 1, 0, false);
}

// A float turned into one byte of a packed word (truncated toward zero, then its low 8 bits).
uint32_t ByteOf(float value) { return uint32_t(int32_t(value)) & 0xFF; }

// Replaces one byte and keeps the other three. The index runs from 0 (least significant) to 3; a
// larger one would shift by 32 bits or more, which is undefined. Example: byte 2 with value 0x7F
// turns 0xFF00803F into 0xFF7F803F.
void StoreByte(uint32_t& word, int32_t byte, uint32_t value)
{
    const int32_t shift = byte * 8;
    word = (word & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
}

// Calls `f` on every listed mask-driven generator made with this collection.
template <class F>
void ForEachGrassGenerator(const GrassCollection* collection, F f)
{
    // The count is read again on each pass, so a callback that shortens the list cannot push the
    // index past its end, though removing the current entry would skip the one that moves into its
    // place.
    for (int32_t i = 0; i < GrassGenerator::GetGeneratorCount(); ++i) {
        GrassGenerator* generator = GrassGenerator::GetGenerator(i);
        if (generator && generator->GetGrassCollection() == collection) f(*generator);
    }
}

// Calls `f` (generator, slot) on every billboard slot that holds this collection.
template <class F>
void ForEachBillboardSlot(const GrassCollection* collection, F f)
{
    for (int32_t i = 0; i < BillboardGrassGenerator::GetGeneratorCount(); ++i) {
        BillboardGrassGenerator* generator = BillboardGrassGenerator::GetGenerator(i);
        // The null test sits in the loop condition, so a missing generator gets no slot visits. A
        // generator holding the collection in two slots is called twice, once per slot.
        for (int32_t slot = 0; generator && slot < BillboardGrassGenerator::kSlots; ++slot)
            if (generator->GetGrassCollection(slot) == collection) f(*generator, slot);
    }
}

}  // namespace

GrassCollection::GrassCollection()
{
    SetType(OT_GRASS_COLLECTION);
    s_update_texture = true;
    s_grass_collection_list.push_back(this);
    DeclareProperties();
}

// Erasing keeps the order of the remaining collections but moves later ones down by one, so an
// index used with GetCollection does not stay valid across a deletion.
GrassCollection::~GrassCollection()
{
    s_update_texture = true;
    auto it = std::find(s_grass_collection_list.begin(), s_grass_collection_list.end(), this);
    if (it != s_grass_collection_list.end()) s_grass_collection_list.erase(it);
}

// When the nothrow allocation yields null the constructor does not run, so no list entry is left
// behind.
BaseObject* GrassCollection::createNew() { return new (std::nothrow) GrassCollection(); }

// Declares 26 entries: 23 distinct properties and three second names. Writes go through the public
// setters, so loading or editing a property has the same side effects as a direct call. The
// lambdas receive the object as an argument and capture nothing, so they are not tied to the
// instance being constructed. Keep kPropertyCount in step when adding an entry.
void GrassCollection::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_grass_collection_registry;
    using C = GrassCollection;
    r.Declare<float>(
        table, "MinScale", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetMinScale(*v); },
        [](void* o) { return AsCollection(o).GetMinScale(); });
    r.Declare<float>(
        table, "MaxScale", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetMaxScale(*v); },
        [](void* o) { return AsCollection(o).GetMaxScale(); });
    r.Declare<float>(
        table, "WindSpeed", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetWindSpeed(*v); },
        [](void* o) { return AsCollection(o).GetWindSpeed(); });
    r.Declare<float>(
        table, "Density", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetDensity(*v); },
        [](void* o) { return AsCollection(o).GetDensity(); });
    r.Declare<float>(
        table, "Distance", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetDistance(*v); },
        [](void* o) { return AsCollection(o).GetDistance(); });
    r.Declare<bool>(
        table, "AlwaysUp", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsCollection(o).SetAlwaysUp(*v); },
        [](void* o) { return AsCollection(o).GetAlwaysUp(); });
    r.Declare<bool>(
        table, "SimpleUp", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsCollection(o).SetSimpleUp(*v); },
        [](void* o) { return AsCollection(o).GetSimpleUp(); });
    r.Declare<float>(
        table, "NG Density", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetNGDensity(*v); },
        [](void* o) { return AsCollection(o).GetNGDensity(); });
    // The getter ignores its object because the distance is static; writing this property on one
    // collection changes what every collection reports.
    r.Declare<float>(
        table, "NG Distance", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetNGDistance(*v); },
        [](void*) { return C::GetNGDistance(); });
    r.Declare<float>(
        table, "Wii Density", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetWiiDensity(*v); },
        [](void* o) { return AsCollection(o).GetWiiDensity(); });
    r.Declare<float>(
        table, "Wii Distance", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsCollection(o).SetWiiDistance(*v); }, [](void*) { return C::GetWiiDistance(); });
    // Named rather than written inline so that the second name declared at the end uses the very
    // same pair, and both names read and write one value.
    const auto set_ng_texture = [](void* o, const baseString* v) { AsCollection(o).SetNGTextureFilename(*v); };
    const auto get_ng_texture = [](void*) { return C::GetNGTextureFilename(); };
    r.Declare<baseString>(table, "NG Texture", ORRIM_PROPERTY_STRING, set_ng_texture, get_ng_texture);
    r.Declare<baseString>(
        table, "Wii Texture", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { AsCollection(o).SetWiiTextureFilename(*v); },
        [](void*) { return C::GetWiiTextureFilename(); });
    r.Declare<COLOR>(
        table, "NG AmbientColor", ORRIM_PROPERTY_COLOR,
        [](void* o, const COLOR* v) { AsCollection(o).SetNGAmbientColor(*v); },
        [](void* o) { return AsCollection(o).GetNGAmbientColor(); });
    r.Declare<COLOR>(
        table, "NG DiffuseColor", ORRIM_PROPERTY_COLOR,
        [](void* o, const COLOR* v) { AsCollection(o).SetNGDiffuseColor(*v); },
        [](void* o) { return AsCollection(o).GetNGDiffuseColor(); });
    const auto set_wii_ambient = [](void* o, const COLOR* v) { AsCollection(o).SetWiiAmbientColor(*v); };
    const auto get_wii_ambient = [](void* o) { return AsCollection(o).GetWiiAmbientColor(); };
    const auto set_wii_diffuse = [](void* o, const COLOR* v) { AsCollection(o).SetWiiDiffuseColor(*v); };
    const auto get_wii_diffuse = [](void* o) { return AsCollection(o).GetWiiDiffuseColor(); };
    r.Declare<COLOR>(table, "Wii AmbientColor", ORRIM_PROPERTY_COLOR, set_wii_ambient, get_wii_ambient);
    r.Declare<COLOR>(table, "Wii DiffuseColor", ORRIM_PROPERTY_COLOR, set_wii_diffuse, get_wii_diffuse);
    r.Declare<float>(
        table, "Width", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetWidth(*v); },
        [](void* o) { return AsCollection(o).GetWidth(); });
    r.Declare<float>(
        table, "Height", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetHeight(*v); },
        [](void* o) { return AsCollection(o).GetHeight(); });
    r.Declare<float>(
        table, "u0", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetU0(*v); },
        [](void* o) { return AsCollection(o).GetU0(); });
    r.Declare<float>(
        table, "v0", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetV0(*v); },
        [](void* o) { return AsCollection(o).GetV0(); });
    r.Declare<float>(
        table, "u1", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetU1(*v); },
        [](void* o) { return AsCollection(o).GetU1(); });
    r.Declare<float>(
        table, "v1", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCollection(o).SetV1(*v); },
        [](void* o) { return AsCollection(o).GetV1(); });
    // Second names of "NG Texture", "Wii AmbientColor" and "Wii DiffuseColor".
    r.Declare<baseString>(table, "Texture", ORRIM_PROPERTY_STRING, set_ng_texture, get_ng_texture);
    r.Declare<COLOR>(table, "WiiAmbientColor", ORRIM_PROPERTY_COLOR, set_wii_ambient, get_wii_ambient);
    r.Declare<COLOR>(table, "WiiDiffuseColor", ORRIM_PROPERTY_COLOR, set_wii_diffuse, get_wii_diffuse);
}

// The blade model is looked up through the links, so a changed link raises the flag just as a
// changed colour does, once the base class has processed the link.
void GrassCollection::LinkObject(uint32_t id, int8_t direction)
{
    ClipObject::LinkObject(id, direction);
    s_update_texture = true;
}

void GrassCollection::UnlinkObject(uint32_t id)
{
    ClipObject::UnlinkObject(id);
    s_update_texture = true;
}

// Takes the first match in link order and does not descend below a prefab's direct children. The
// search ends at the first mesh even if that mesh returns a null renderable. The casts rely on the
// type codes, so an object reporting OT_MESH must be a GeometricObject.
RenderableObject* GrassCollection::GetLinkedRenderableObject(bool* from_prefab)
{
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i) {
        BaseObject* linked = GetLinkedObject(i);
        if (!linked) continue;
        if (linked->GetType() == OT_MESH) {
            if (from_prefab) *from_prefab = false;
            return static_cast<GeometricObject*>(linked)->GetRenderableObject();
        }
        if (linked->GetType() != OT_PREFAB_POSITION) continue;
        // Set before a mesh child is known to exist. With an empty prefab followed by a mesh, the
        // flag goes true and then false again; with only an empty prefab it stays true beside a
        // null result. If neither kind is linked it is not written, so read it only when the
        // result is non-null.
        if (from_prefab) *from_prefab = true;
        auto* prefab = static_cast<PrefabPosition*>(linked);
        for (int32_t c = 0; c < prefab->GetChildObjectsCount(); ++c) {
            BaseObject* child = prefab->GetChildObject(c);
            if (child && child->GetType() == OT_MESH) return static_cast<GeometricObject*>(child)->GetRenderableObject();
        }
    }
    return nullptr;
}

GrassCollection* GrassCollection::GetCollection(int32_t index)
{
    if (index < 0 || index >= GetCollectionCount()) return nullptr;
    return s_grass_collection_list[size_t(index)];
}

// Touches only the static values. Live collections keep the inverse distances they already
// computed until a later distance or maximum scale change.
void GrassCollection::ResetStatics()
{
    m_ng_distance = 0.0f;
    m_wii_distance = 0.0f;
    m_ng_texture = nullptr;
    m_wii_texture = nullptr;
    m_ng_texture_filename = baseString();
    m_wii_texture_filename = baseString();
    s_update_enabled = true;
    s_update_texture = true;
}

// The fourth power makes the result fall off steeply: with a scale of 1, distance 8 gives 4096 /
// 4096 = 1 and distance 16 gives 4096 / 65536 = 0.0625.
float GrassCollection::InverseDistance(float max_scale, float distance)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // distances.
    if (!(distance > 0.0f)) return 0.0f;
    const float d4 = distance * distance * distance * distance;
    // A tiny positive distance can underflow to 0 when raised to the fourth power, which would
    // make the division below produce an infinity.
    if (!(d4 > 0.0f)) return 0.0f;
    const float inverse = max_scale * 4096.0f / d4;
    return std::isfinite(inverse) ? inverse : 0.0f;
}

// Refreshes this collection only, and regardless of s_update_enabled; the distance callbacks are
// the ones that refresh the whole list.
void GrassCollection::UpdateInverseDistances()
{
    m_ng_inv_distance = InverseDistance(m_max_scale, m_ng_distance);
    m_wii_inv_distance = InverseDistance(m_max_scale, m_wii_distance);
}

// ---- Setters

void GrassCollection::SetMinScale(const float& value)
{
    m_min_scale = value;
    OnScaleChange();
}

// The maximum scale is a factor of both inverse distances, so they are recomputed here, which
// changing the minimum scale does not require.
void GrassCollection::SetMaxScale(const float& value)
{
    m_max_scale = value;
    OnScaleChange();
    UpdateInverseDistances();
}

void GrassCollection::SetWindSpeed(const float& value)
{
    m_wind_speed = value;
    OnWindSpeedChange();
    // Truncated to a byte: 0.5 gives 127.5, stored as 0x7F. Speeds outside 0 to 1 wrap instead of
    // clamping, so 1.5 gives 382, stored as 0x7E.
    const uint32_t wind = ByteOf(255.0f * value);
    // Only the two top corners carry wind; the second index is the vertical one, and 0 is the top.
    StoreByte(m_whsx[0][0], 2, wind);
    StoreByte(m_whsx[1][0], 2, wind);
}

void GrassCollection::SetDensity(const float& value)
{
    m_density = value;
    OnDensityChange();
}

void GrassCollection::SetDistance(const float& value)
{
    m_distance = value;
    OnDistanceChange();
}

// Shares the density path because the generators treat orientation the same way:
// GrassGenerator::UpdateAlwaysUp and UpdateSimpleUp both forward to UpdateDensity.
void GrassCollection::SetAlwaysUp(const bool& value)
{
    m_always_up = value;
    OnDensityChange();
}

void GrassCollection::SetSimpleUp(const bool& value)
{
    m_simple_up = value;
    OnDensityChange();
}

void GrassCollection::SetNGDensity(const float& value)
{
    m_ng_density = value;
    OnNGDensityChange();
}

void GrassCollection::SetNGDistance(const float& value)
{
    m_ng_distance = value;
    OnNGDistanceChange();
}

void GrassCollection::SetWiiDensity(const float& value)
{
    m_wii_density = value;
    OnWiiDensityChange();
}

void GrassCollection::SetWiiDistance(const float& value)
{
    m_wii_distance = value;
    OnWiiDistanceChange();
}

// No generator is called for a colour. The flag is raised even while updates are disabled, since
// s_update_enabled guards only the callbacks.
void GrassCollection::SetNGAmbientColor(const COLOR& color)
{
    m_ng_ambient = color;
    s_update_texture = true;
}

void GrassCollection::SetNGDiffuseColor(const COLOR& color)
{
    m_ng_diffuse = color;
    s_update_texture = true;
}

void GrassCollection::SetWiiAmbientColor(const COLOR& color)
{
    m_wii_ambient = color;
    s_update_texture = true;
}

void GrassCollection::SetWiiDiffuseColor(const COLOR& color)
{
    m_wii_diffuse = color;
    s_update_texture = true;
}

// Changes the cached half width and the packed words without a callback or flag, so users see the
// new size when they next read the getters.
void GrassCollection::SetWidth(const float& width)
{
    m_width = width;
    m_width_div2 = width * 0.5f;
    // The corners spread from the middle of the byte range. Width 1 gives 127 - 63 = 64 on the
    // left and 128 + 63 = 191 on the right; width 2 gives 0 and 255, and clearly larger widths
    // wrap around.
    const uint32_t left = uint32_t(127 - int32_t(63.5f * width)) & 0xFF;
    const uint32_t right = uint32_t(128 - int32_t(-63.5f * width)) & 0xFF;
    StoreByte(m_whsx[0][0], 0, left);
    StoreByte(m_whsx[0][1], 0, left);
    StoreByte(m_whsx[1][0], 0, right);
    StoreByte(m_whsx[1][1], 0, right);
}

void GrassCollection::SetHeight(const float& height)
{
    m_height = height;
    m_height_mul0 = height * 0.0f;
    // Height 1 gives 127 and height 2 gives 255, the top of the byte range; larger values soon
    // wrap. The bottom code is 0 for any finite height, so the quad grows upward from its base.
    const uint32_t top = ByteOf(127.5f * height);
    const uint32_t bottom = ByteOf(-0.0f * height);
    StoreByte(m_whsx[0][0], 1, top);
    StoreByte(m_whsx[1][0], 1, top);
    StoreByte(m_whsx[0][1], 1, bottom);
    StoreByte(m_whsx[1][1], 1, bottom);
}

// U belongs to a column, so it goes into both corners of the left side, while V below goes into
// both corners of a row. A coordinate of 0.5 is stored as 127; values outside 0 to 1 wrap, so
// texture repeats cannot be expressed in the packed form.
void GrassCollection::SetU0(const float& u)
{
    m_u0 = u;
    StoreByte(m_uvao[0][0], 0, ByteOf(255.0f * u));
    StoreByte(m_uvao[0][1], 0, ByteOf(255.0f * u));
}

void GrassCollection::SetU1(const float& u)
{
    m_u1 = u;
    StoreByte(m_uvao[1][0], 0, ByteOf(255.0f * u));
    StoreByte(m_uvao[1][1], 0, ByteOf(255.0f * u));
}

void GrassCollection::SetV0(const float& v)
{
    m_v0 = v;
    StoreByte(m_uvao[0][0], 1, ByteOf(255.0f * v));
    StoreByte(m_uvao[1][0], 1, ByteOf(255.0f * v));
}

void GrassCollection::SetV1(const float& v)
{
    m_v1 = v;
    StoreByte(m_uvao[0][1], 1, ByteOf(255.0f * v));
    StoreByte(m_uvao[1][1], 1, ByteOf(255.0f * v));
}

// Writes all four corners so that the whole quad carries one number; 256 would be stored as 0
// because only the low 8 bits are kept.
void GrassCollection::SetAlphaNumber(const uint32_t& number)
{
    for (auto& column : m_uvao)
        for (uint32_t& word : column) StoreByte(word, 2, number);
}

// Uses the top byte and leaves the coordinates and alpha number alone: order 3 turns 0x0055FF00
// into 0x0355FF00.
void GrassCollection::SetOrderNumber(const uint32_t& number)
{
    for (auto& column : m_uvao)
        for (uint32_t& word : column) StoreByte(word, 3, number);
}

// Requests the texture on every call, even for an unchanged name, and replaces the pointer shared
// by all collections.
void GrassCollection::SetNGTextureFilename(const baseString& name)
{
    m_ng_texture_filename = name;
    m_ng_texture = LoadBillboardTexture(name);
}

void GrassCollection::SetWiiTextureFilename(const baseString& name)
{
    m_wii_texture_filename = name;
    m_wii_texture = LoadBillboardTexture(name);
}

// ---- Change callbacks

void GrassCollection::OnScaleChange()
{
    if (!s_update_enabled) return;
    // Scale affects both kinds of grass, so mask-driven generators are updated and each matching
    // billboard slot is regenerated for both platform families. The second argument is true here,
    // while the density callbacks pass false.
    ForEachGrassGenerator(this, [](GrassGenerator& g) { g.UpdateScale(); });
    ForEachBillboardSlot(this, [](BillboardGrassGenerator& g, int32_t slot) {
        g.GenerateNG(slot, true);
        g.GenerateWii(slot, true);
    });
}

void GrassCollection::OnWindSpeedChange()
{
    if (!s_update_enabled) return;
    ForEachGrassGenerator(this, [](GrassGenerator& g) { g.UpdateWindSpeed(); });
}

void GrassCollection::OnDensityChange()
{
    if (!s_update_enabled) return;
    ForEachGrassGenerator(this, [](GrassGenerator& g) { g.UpdateDensity(); });
}

void GrassCollection::OnDistanceChange()
{
    if (!s_update_enabled) return;
    ForEachGrassGenerator(this, [](GrassGenerator& g) { g.UpdateDistance(); });
}

// Regenerates only the NG side of the matching slots; the Wii side has its own density and
// callback.
void GrassCollection::OnNGDensityChange()
{
    if (!s_update_enabled) return;
    ForEachBillboardSlot(this, [](BillboardGrassGenerator& g, int32_t slot) { g.GenerateNG(slot, false); });
}

void GrassCollection::OnWiiDensityChange()
{
    if (!s_update_enabled) return;
    ForEachBillboardSlot(this, [](BillboardGrassGenerator& g, int32_t slot) { g.GenerateWii(slot, false); });
}

void GrassCollection::OnNGDistanceChange()
{
    if (!s_update_enabled) return;
    // Visits every collection, not just this one, because the distance is shared while the maximum
    // scale is not: at distance 16, scales 1 and 2 give 0.0625 and 0.125. While updates are
    // disabled the new distance is stored but these values stay as they were.
    for (GrassCollection* c : s_grass_collection_list) c->m_ng_inv_distance = InverseDistance(c->m_max_scale, m_ng_distance);
}

void GrassCollection::OnWiiDistanceChange()
{
    if (!s_update_enabled) return;
    for (GrassCollection* c : s_grass_collection_list)
        c->m_wii_inv_distance = InverseDistance(c->m_max_scale, m_wii_distance);
}
