// Vertex programs of the console-preview pass, over the console stream layouts (position, texture
// coordinates in 1/2048 units, then by layout: a second coordinate set and the normal, the bone
// palette and the normal, a light-map coordinate set, or a baked vertex colour). LIGHTING picks
// the colour: EMISSIVE the colour of register 0 (the emissive colour, or the magenta marker of
// unlit combinations), AVERAGE the object's average lights (registers 3-9) on the material's
// ambient (register 1) and diffuse (register 2) colours, LIGHTMAP the diffuse colour (the light
// map is read by the pixel program), VERTEX the baked vertex colour times the diffuse colour.
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
#if defined(NORMALS)
in vec4 in_NORMAL0;
#endif
#if defined(LIGHTMAP)
in vec4 in_TEXCOORD1;
#endif
#if defined(VERTEX)
in vec4 in_COLOR0;
#endif
#ifdef SKINNED
in vec4 in_BLENDINDICES0;
in vec4 in_BLENDWEIGHT0;
#endif
out vec4 v_UV;
out vec4 v_COLOR0;

vec3 Rows(int r, vec4 p) { return vec3(dot(vc[r], p), dot(vc[r + 1], p), dot(vc[r + 2], p)); }

void vsMain()
{
    vec4 p = vec4(in_POSITION0.xyz, 1.0);
#if defined(NORMALS)
    vec3 n = in_NORMAL0.xyz * 2.0 - 1.0;
#else
    vec3 n = vec3(0.0, 1.0, 0.0);
#endif
#ifdef SKINNED
    vec3 wp = vec3(0.0), wn = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 4; ++i) {
        int r = TVK_VC_WORLD + min(int(in_BLENDINDICES0[i]), 3 * (TVK_VC_MAX_PALETTE_BONES - 1));
        wp += in_BLENDWEIGHT0[i] * Rows(r, p);
        wn += in_BLENDWEIGHT0[i] * Rows(r, vec4(n, 0.0));
        total += in_BLENDWEIGHT0[i];
    }
    if (total <= 0.0) {
        wp = Rows(TVK_VC_WORLD, p);
        wn = Rows(TVK_VC_WORLD, vec4(n, 0.0));
    }
#else
    vec3 wp = Rows(TVK_VC_WORLD, p);
    vec3 wn = Rows(TVK_VC_WORLD, vec4(n, 0.0));
#endif
    vec4 w1 = vec4(wp, 1.0);
    tvkSetPosition(vec4(dot(vc[TVK_VC_VIEW_PROJ], w1), dot(vc[TVK_VC_VIEW_PROJ + 1], w1),
                        dot(vc[TVK_VC_VIEW_PROJ + 2], w1), dot(vc[TVK_VC_VIEW_PROJ + 3], w1)));
    vec4 tc = vec4(in_TEXCOORD0.xy, 1.0, 1.0);
    v_UV = vec4(dot(vc[TVK_VC_UV_TRANSFORM], tc), dot(vc[TVK_VC_UV_TRANSFORM + 1], tc), 0.0, 0.0);
#if defined(LIGHTMAP)
    v_UV.zw = in_TEXCOORD1.xy * vc[TVK_VC_VERTEX_LIGHTING].xy;
#endif
#if defined(EMISSIVE)
    v_COLOR0 = vc[TVK_VC_COLOR];
#elif defined(AVERAGE)
    vec3 normal = normalize(wn);
    vec3 light = vc[TVK_VC_AVERAGE_AMBIENT].rgb * vc[1].rgb;
    for (int i = 0; i < 3; ++i)
        light += vc[TVK_VC_AVERAGE_COLORS + i].rgb * max(dot(normal, -vc[TVK_VC_AVERAGE_DIRECTIONS + i].xyz), 0.0) *
                 vc[2].rgb;
    v_COLOR0 = vec4(light, vc[2].w);
#elif defined(LIGHTMAP)
    v_COLOR0 = vc[2];
#else
    // Colours are stored as A8R8G8B8 words: blue in the first byte.
    v_COLOR0 = vec4(in_COLOR0.zyx * vc[2].rgb, vc[2].w);
#endif
}
