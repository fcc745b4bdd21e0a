// Corona.h: a placed glow sprite (`Corona`, object type 34, script class "Corona"): a textured
// billboard drawn over the scene at a point, tinted by its colour and intensity and faded by how
// much of it is hidden.
//
// The object keeps its settings and the renderer's per-frame results (screen position and size,
// measured visibility, two occlusion-query records); the renderer's corona pass collects, projects
// and draws coronas. The current colour is colour x intensity x 0.666 (alpha 1), refreshed whenever
// either changes, a script writing through the "Color" view included; a second colour, intensity
// and texture serve the Wii path (its current colour without the 0.666). An environment corona
// stands for a very distant light: its box is the whole level.
//
// Main thread.
#pragma once

#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "objects/ClipObject.h"
#include "scene/OcclusionRecords.h"

struct TEXTURE_STRUCT;

class Corona : public ClipObject, public OcclusionRecords {
public:
    static constexpr float CURRENT_COLOR_FACTOR = 0.666f;
    static constexpr float DEFAULT_SIZE = 0.5f;
    static constexpr const char* DEFAULT_TEXTURE = "Materials\\common\\default.dds";
    static constexpr const char* DEFAULT_WII_TEXTURE = "Materials\\common\\wii\\default.wit";

    Corona();
    ~Corona() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::LoadState;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "Corona"; }
    // The +-1e7 box for an environment corona; none for any other.
    BOUNDING_VOLUME* GetBoundingVolume() override;

    float GetIntensity() const { return m_intensity; }
    void SetIntensity(float intensity);
    // Copies: a caller holding a colour must not hold on to the corona.
    COLOR GetColor() const { return m_color; }
    void SetColor(const COLOR& color);
    COLOR GetCurrentColor() const { return m_current_color; }
    void UpdateCurrentColor();
    float GetSize() const { return m_size; }
    void SetSize(float size) { m_size = size; }
    float GetOffset() const { return m_offset; }
    void SetOffset(float offset) { m_offset = offset; }
    bool GetEnvironment() const { return m_environment; }
    void SetEnvironment(bool on) { m_environment = on; }
    TEXTURE_STRUCT* GetTexture() const { return m_texture; }
    void SetTexture(TEXTURE_STRUCT* texture) { m_texture = texture; }
    // A texture the texture manager cannot give keeps the present one.
    void SetTextureFileName(const baseString& name);
    baseString GetTextureFileName() const;

    float GetWiiIntensity() const { return m_wii_intensity; }
    void SetWiiIntensity(float intensity);
    COLOR GetWiiColor() const { return m_wii_color; }
    void SetWiiColor(const COLOR& color);
    const COLOR& GetCurrentWiiColor() const { return m_current_wii_color; }
    TEXTURE_STRUCT* GetWiiTexture() const { return m_wii_texture; }
    void SetWiiTexture(TEXTURE_STRUCT* texture) { m_wii_texture = texture; }
    void SetWiiTextureFileName(const baseString& name);
    baseString GetWiiTextureFileName() const;

    // ---- What the renderer writes
    const VECTOR3& GetRenderPosition() const { return m_render_position; }
    void SetRenderPosition(const VECTOR3& position) { m_render_position = position; }
    const VECTOR2& GetRenderSize() const { return m_render_size; }
    void SetRenderSize(const VECTOR2& size) { m_render_size = size; }
    // The Wii path's working data.
    uint8_t* GetWiiZData() const { return m_wii_z_data; }
    void SetWiiCoronaWidth(int32_t width) { m_wii_width = width; }
    int32_t GetWiiCoronaWidth() const { return m_wii_width; }
    void SetWiiCoronaHeight(int32_t height) { m_wii_height = height; }
    int32_t GetWiiCoronaHeight() const { return m_wii_height; }

private:
    friend struct CoronaScript;

    void UpdateCurrentWiiColor();
    void ResetRenderRecords();

    float m_intensity = 1.0f;
    COLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_current_color;
    float m_size = DEFAULT_SIZE;
    float m_offset = 0.0f;
    bool m_environment = false;
    TEXTURE_STRUCT* m_texture = nullptr;
    float m_wii_intensity = 1.0f;
    COLOR m_wii_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_current_wii_color{1.0f, 1.0f, 1.0f, 1.0f};
    TEXTURE_STRUCT* m_wii_texture = nullptr;
    VECTOR3 m_render_position{0.0f, 0.0f, 0.0f};
    VECTOR2 m_render_size{0.0f, 0.0f};
    uint8_t* m_wii_z_data = nullptr;
    int32_t m_wii_width = 0;
    int32_t m_wii_height = 0;
};
