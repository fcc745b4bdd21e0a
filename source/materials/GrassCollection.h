// GrassCollection.h: the level object that describes one kind of grass (`GrassCollection`, object
// type 55, script type "OT_GRASS_COLLECTION").
//
// It holds the parameters of the mask-driven grass generator (scale range, density, drawing
// distance, orientation flags, wind speed), those of the billboard grass for the NG and Wii
// platform families (density, distance, texture, two colours each) and the shape of the billboard
// quad, both as floats and packed into per-corner words that the grass shaders read. The blade
// model is not a property: it is the mesh linked to the collection, directly or as the first mesh
// child of a linked prefab position.
//
// Packed words: WHSXxy = {horizontal code of corner x, vertical code of corner y, wind byte (top
// corners only), 0xFF}, UVAOxy = {U of column x, V of row y, alpha number, order number}, bytes
// from the least significant; x = 0 is the left corner, y = 0 the top one. A new collection holds
// the constants below, which differ by one step from what the setters compute for the default
// width and height of 1.
//
// The distances and textures are shared by every collection: the value set last holds for all.
// While a shared distance is 0 or less (before a level sets it) the inverse distances are 0.
//
// Every live collection is listed in construction order. A property change pushes itself into
// the generators that were made with this collection, while updates are enabled. Main thread.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "objects/ClipObject.h"

class RenderableObject;
struct TEXTURE_STRUCT;

class GrassCollection : public ClipObject {
public:
    static constexpr uint32_t kWHSX00 = 0xFF00803F;
    static constexpr uint32_t kWHSX01 = 0xFF00003F;
    static constexpr uint32_t kWHSX10 = 0xFF0080C0;
    static constexpr uint32_t kWHSX11 = 0xFF0000C0;
    static constexpr uint32_t kUVAO00 = 0x00550000;
    static constexpr uint32_t kUVAO01 = 0x0055FF00;
    static constexpr uint32_t kUVAO10 = 0x005500FF;
    static constexpr uint32_t kUVAO11 = 0x0055FFFF;
    static constexpr int32_t kPropertyCount = 26;

    GrassCollection();
    ~GrassCollection() override;

    // The object factory's function for type 55; null when the allocation fails.
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "GrassCollection"; }
    void LinkObject(uint32_t id, int8_t direction) override;
    void UnlinkObject(uint32_t id) override;

    // The blade model: the renderable object of the first linked mesh, or of the first mesh child
    // of a linked prefab position (then `from_prefab` is set); null when there is none.
    RenderableObject* GetLinkedRenderableObject(bool* from_prefab);

    // ---- Plain getters
    float GetMinScale() const { return m_min_scale; }
    float GetMaxScale() const { return m_max_scale; }
    float GetWindSpeed() const { return m_wind_speed; }
    float GetDensity() const { return m_density; }
    float GetDistance() const { return m_distance; }
    bool GetAlwaysUp() const { return m_always_up; }
    bool GetSimpleUp() const { return m_simple_up; }
    float GetNGDensity() const { return m_ng_density; }
    float GetWiiDensity() const { return m_wii_density; }
    float GetNGInvDistance() const { return m_ng_inv_distance; }
    float GetWiiInvDistance() const { return m_wii_inv_distance; }
    COLOR GetNGAmbientColor() const { return m_ng_ambient; }
    COLOR GetNGDiffuseColor() const { return m_ng_diffuse; }
    COLOR GetWiiAmbientColor() const { return m_wii_ambient; }
    COLOR GetWiiDiffuseColor() const { return m_wii_diffuse; }
    float GetWidth() const { return m_width; }
    float GetWidthDiv2() const { return m_width_div2; }
    float GetHeight() const { return m_height; }
    float GetHeightMul0() const { return m_height_mul0; }
    float GetU0() const { return m_u0; }
    float GetV0() const { return m_v0; }
    float GetU1() const { return m_u1; }
    float GetV1() const { return m_v1; }
    uint32_t GetWHSX00() const { return m_whsx[0][0]; }
    uint32_t GetWHSX01() const { return m_whsx[0][1]; }
    uint32_t GetWHSX10() const { return m_whsx[1][0]; }
    uint32_t GetWHSX11() const { return m_whsx[1][1]; }
    uint32_t GetUVAO00() const { return m_uvao[0][0]; }
    uint32_t GetUVAO01() const { return m_uvao[0][1]; }
    uint32_t GetUVAO10() const { return m_uvao[1][0]; }
    uint32_t GetUVAO11() const { return m_uvao[1][1]; }

    // ---- Shared values
    static float GetNGDistance() { return m_ng_distance; }
    static float GetNGDistanceStatic() { return m_ng_distance; }
    static float GetWiiDistance() { return m_wii_distance; }
    static float GetWiiDistanceStatic() { return m_wii_distance; }
    static TEXTURE_STRUCT* GetNGTexture() { return m_ng_texture; }
    static TEXTURE_STRUCT* GetWiiTexture() { return m_wii_texture; }
    static baseString GetNGTextureFilename() { return m_ng_texture_filename; }
    static baseString GetWiiTextureFilename() { return m_wii_texture_filename; }
    static int32_t GetCollectionCount() { return int32_t(s_grass_collection_list.size()); }
    // Null for an index out of range.
    static GrassCollection* GetCollection(int32_t index);
    static bool GetUpdateEnabled() { return s_update_enabled; }
    static void SetUpdateEnabled(bool enabled) { s_update_enabled = enabled; }
    static bool GetUpdateTexture() { return s_update_texture; }
    static void SetUpdateTexture(bool update) { s_update_texture = update; }
    // Back to the program-start values (the list is left alone: collections unlist themselves).
    static void ResetStatics();

    // ---- Setters (as the properties of the same names)
    void SetMinScale(const float& value);
    void SetMaxScale(const float& value);
    void SetWindSpeed(const float& value);
    void SetDensity(const float& value);
    void SetDistance(const float& value);
    void SetAlwaysUp(const bool& value);
    void SetSimpleUp(const bool& value);
    void SetNGDensity(const float& value);
    void SetNGDistance(const float& value);
    void SetWiiDensity(const float& value);
    void SetWiiDistance(const float& value);
    void SetNGAmbientColor(const COLOR& color);
    void SetNGDiffuseColor(const COLOR& color);
    void SetWiiAmbientColor(const COLOR& color);
    void SetWiiDiffuseColor(const COLOR& color);
    void SetWidth(const float& width);
    void SetHeight(const float& height);
    void SetU0(const float& u);
    void SetV0(const float& v);
    void SetU1(const float& u);
    void SetV1(const float& v);
    // Byte 2, respectively byte 3, of the four UVAO words (low 8 bits); no callback.
    void SetAlphaNumber(const uint32_t& number);
    void SetOrderNumber(const uint32_t& number);
    void SetNGTextureFilename(const baseString& name);
    void SetWiiTextureFilename(const baseString& name);

    // ---- Change callbacks (nothing while updates are disabled)
    void OnScaleChange();
    void OnWindSpeedChange();
    void OnDensityChange();
    void OnAlwaysUpChange() { OnDensityChange(); }
    void OnSimpleUpChange() { OnDensityChange(); }
    void OnDistanceChange();
    void OnNGDensityChange();
    void OnNGDistanceChange();
    void OnWiiDensityChange();
    void OnWiiDistanceChange();

    // MaxScale x 4096 / distance^4, or 0 while the distance is 0 or less (or the result is not
    // finite), so that the billboard fade never takes an infinity.
    static float InverseDistance(float max_scale, float distance);

private:
    void DeclareProperties();
    void UpdateInverseDistances();

    float m_min_scale = 1.0f;
    float m_max_scale = 1.0f;
    float m_wind_speed = 0.0f;
    float m_density = 1.0f;
    float m_distance = 40.0f;
    bool m_always_up = false;
    bool m_simple_up = false;
    float m_ng_density = 0.0f;
    float m_ng_inv_distance = 0.0f;
    float m_wii_density = 0.0f;
    float m_wii_inv_distance = 0.0f;
    COLOR m_ng_ambient{1, 1, 1, 1};
    COLOR m_ng_diffuse{1, 1, 1, 1};
    COLOR m_wii_ambient{1, 1, 1, 1};
    COLOR m_wii_diffuse{1, 1, 1, 1};
    float m_width = 1.0f;
    float m_width_div2 = 0.5f;
    float m_height = 1.0f;
    float m_height_mul0 = 0.0f;
    float m_u0 = 0.0f;
    float m_v0 = 0.0f;
    float m_u1 = 1.0f;
    float m_v1 = 1.0f;
    uint32_t m_whsx[2][2] = {{kWHSX00, kWHSX01}, {kWHSX10, kWHSX11}};  // [horizontal][vertical]
    uint32_t m_uvao[2][2] = {{kUVAO00, kUVAO01}, {kUVAO10, kUVAO11}};

    static float m_ng_distance;
    static float m_wii_distance;
    static TEXTURE_STRUCT* m_ng_texture;
    static TEXTURE_STRUCT* m_wii_texture;
    static baseString m_ng_texture_filename;
    static baseString m_wii_texture_filename;
    static std::vector<GrassCollection*> s_grass_collection_list;
    static bool s_update_enabled;
    static bool s_update_texture;
};
