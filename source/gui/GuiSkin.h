// GuiSkin.h: a resizable frame drawn from one texture (`GuiSkin`): four corners, four tiled
// edges and a tiled centre.
//
//   <skin name="button_frame" texture="frame" frame_thickness="12,12"
//         corner_uv_tl="0,0,16,16" edge_tile_uv_t="16,0,48,16" center_tile_uv="16,16,48,48" .../>
//
// Each of the nine parts has texture coordinates for the normal, highlighted and disabled states
// (a highlighted or disabled component left unset takes the normal one). The frame thickness
// gives the width of the left and right edges and the height of the top and bottom edges (each at
// most half the quad); the centre and the edges repeat their texture region either a given number
// of times or as often as the nearest whole number of tiles of the tile size fits (at most
// `kMaxTiles` per axis, so no skin asks for millions of quads). While an area's highlight changes
// every part is drawn in two layers, the state it fades to and the one it leaves. Parts with no
// width or height draw nothing. Areas that name a skin ("skin" attribute) draw their background
// with it. Sizes and coordinates use the notation of gui/GuiLayout.h. Main thread.
#pragma once

#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "gui/GuiElement.h"
#include "gui/GuiRecords.h"

class GuiPage;

class GuiSkin : public GuiElement {
public:
    enum Part : int32_t {
        CENTER,
        EDGE_LEFT,
        EDGE_RIGHT,
        EDGE_TOP,
        EDGE_BOTTOM,
        CORNER_TOP_LEFT,
        CORNER_TOP_RIGHT,
        CORNER_BOTTOM_LEFT,
        CORNER_BOTTOM_RIGHT,
        PART_COUNT
    };
    enum State : int32_t { NORMAL, HIGHLIGHTED, DISABLED, STATE_COUNT };
    static constexpr int32_t kMaxTiles = 256;

    // A size with its unit word (gui/GuiLayout.h, size notation).
    struct Size {
        VECTOR2 value{0.0f, 0.0f};
        uint16_t mask = 0;
    };

    explicit GuiSkin(GuiPage* page = nullptr);

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;

    // Draws the skin into the quad; a highlight timer not 0 draws a second layer in `color2`.
    void Render(bool highlighted, float highlight_timer, bool disabled, const VECTOR4& quad, const COLOR& color,
                const COLOR& color2, int32_t blend) const;
    // One part: one layer, or two.
    static void RenderSkinQuad(const GUI_TEXTURE* texture, bool two_layers, const VECTOR4& rect, const VECTOR4& uv,
                               const COLOR& color, const VECTOR4& uv2, const COLOR& color2, bool vertical,
                               int32_t blend);
    // The resolved texture coordinates of a part in a state.
    VECTOR4 ResolveUV(Part part, State state) const;
    // How many tiles of `tile` fit `inner` (nearest whole number, 1 .. kMaxTiles).
    static int32_t TileCount(float inner, float tile);

    const GUI_TEXTURE* GetTexture() const { return m_texture; }
    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }

private:
    enum Group : int32_t { GROUP_CENTER, GROUP_EDGES, GROUP_CORNERS, GROUP_COUNT };
    static Group GroupOf(Part part);

    GUI_TEXTURE* m_texture = nullptr;
    Size m_frame;
    Size m_center_tile;
    int32_t m_center_repeat[2] = {0, 0};
    Size m_edge_tile;
    int32_t m_edge_repeat[2] = {0, 0};
    VECTOR4 m_uv[PART_COUNT][STATE_COUNT];
    // One unit word per group: the last coordinates written decide the group's units.
    uint16_t m_uv_mask[GROUP_COUNT] = {};
    bool m_edge_vertical_lr = false;
    GuiPage* m_page = nullptr;
};
