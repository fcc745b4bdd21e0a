// Mesh vertex programs of the scene families: the world position from the world matrix or the
// bone palette (SKINNED), the clip position through the view-projection rows, texture coordinates
// through the UV transform, the view depth, the fog amount and the light terms the pass needs.
// The family is a define (SHADOW, ZPASS, DEFER, PHONG, TREES, GRASS, LMAP; SPECIAL for the
// special passes' Simple entries, with DEBUG for the debug views, which pass the colour of
// register 0 on; FUR for the fur shells); KEY is the pass's key.
in vec4 in_POSITION0;
in vec4 in_NORMAL0;
in vec4 in_TANGENT0;
in vec4 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
#ifdef SKINNED
in vec4 in_BLENDINDICES0;
in vec4 in_BLENDWEIGHT0;
#endif
#if defined(FUR) || defined(LMAP)
// The fur stream (stream 1): the packed fur vector and the fur's light-map coordinates, numbered
// after the base vertex's own tangents and coordinates (1 after a skinned vertex, 2 after a
// static one).
#ifdef SKINNED
in vec4 in_TANGENT1;
#define FUR_VECTOR in_TANGENT1
#define FUR_COORDS in_TEXCOORD1
#else
in vec4 in_TANGENT2;
in vec4 in_TEXCOORD2;
#define FUR_VECTOR in_TANGENT2
#define FUR_COORDS in_TEXCOORD2
#endif
#endif
out vec4 v_UV;
out vec4 v_WORLD;
out vec3 v_NORMAL;
out vec3 v_TANGENT;
out vec4 v_LIGHT;
out vec4 v_PROJ;
out vec3 v_EYE;
out vec4 v_SUN;
out vec4 v_MATERIAL;
#ifdef DEBUG
out vec4 v_COLOR0;
#endif

#ifndef KEY
#define KEY 0
#endif
#define HAS(bits) ((KEY & (bits)) == (bits))

vec3 Rows(int r, vec4 p) { return vec3(dot(vc[r], p), dot(vc[r + 1], p), dot(vc[r + 2], p)); }

void vsMain()
{
    vec4 p = vec4(in_POSITION0.xyz, 1.0);
    vec3 n = in_NORMAL0.xyz * 2.0 - 1.0;
    vec3 t = in_TANGENT0.xyz * 2.0 - 1.0;
#ifdef FUR
    // A shell lies out along the fur vector (the normal where the vector is empty) by the shell's
    // offset in vertex register 1.
    vec3 grow = FUR_VECTOR.xyz * 2.0 - 1.0;
    if (dot(grow, grow) < 0.25) grow = n;
    p.xyz += normalize(grow) * vc[TVK_VC_COLOR2].xyz;
#endif
#ifdef SKINNED
    vec3 wp = vec3(0.0), wn = vec3(0.0), wt = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 4; ++i) {
        // A palette byte is already the bone's register offset (three times its palette entry).
        int r = TVK_VC_WORLD + min(int(in_BLENDINDICES0[i]), 3 * (TVK_VC_MAX_PALETTE_BONES - 1));
        float w = in_BLENDWEIGHT0[i];
        wp += w * Rows(r, p);
        wn += w * Rows(r, vec4(n, 0.0));
        wt += w * Rows(r, vec4(t, 0.0));
        total += w;
    }
    if (total <= 0.0) {
        wp = Rows(TVK_VC_WORLD, p);
        wn = Rows(TVK_VC_WORLD, vec4(n, 0.0));
        wt = Rows(TVK_VC_WORLD, vec4(t, 0.0));
    }
#else
    vec3 wp = Rows(TVK_VC_WORLD, p);
    vec3 wn = Rows(TVK_VC_WORLD, vec4(n, 0.0));
    vec3 wt = Rows(TVK_VC_WORLD, vec4(t, 0.0));
#endif
#if defined(TREES) || defined(GRASS)
    // Sway: one of the eight table rows by the vertex's place, growing with its height.
    int row = int(mod(floor(abs(wp.x) + abs(wp.z)), 8.0));
    wp.xz += vc[TVK_VC_SWAY + row].xz * max(in_POSITION0.y, 0.0) * vc[TVK_VC_VERTEX_TRANSFORM].w;
#endif
    vec4 w1 = vec4(wp, 1.0);
    vec4 clip = vec4(dot(vc[TVK_VC_VIEW_PROJ], w1), dot(vc[TVK_VC_VIEW_PROJ + 1], w1), dot(vc[TVK_VC_VIEW_PROJ + 2], w1),
                     dot(vc[TVK_VC_VIEW_PROJ + 3], w1));
#ifdef LMAP
    // The light-map passes draw the surface unwrapped at its fur's light-map coordinates, which
    // registers 28-31 take to the map's clip space.
    vec4 lm = vec4(FUR_COORDS.xy, 0.0, 1.0);
    clip = vec4(dot(vc[TVK_VC_VIEW_PROJ], lm), dot(vc[TVK_VC_VIEW_PROJ + 1], lm), dot(vc[TVK_VC_VIEW_PROJ + 2], lm),
                dot(vc[TVK_VC_VIEW_PROJ + 3], lm));
#endif
    tvkSetPosition(clip);
    vec4 tc = vec4(in_TEXCOORD0.xy, 1.0, 1.0);
    v_UV = vec4(dot(vc[TVK_VC_UV_TRANSFORM], tc), dot(vc[TVK_VC_UV_TRANSFORM + 1], tc), in_TEXCOORD1.xy);
#ifdef SPECIAL
    // The special passes (no family) fade X-ray and glow colours by the height in model space.
    v_UV.zw = vec2(in_POSITION0.y, 0.0);
#endif
#ifdef FUR
    // The shells read the object's light map at the fur's coordinates.
    v_UV.zw = FUR_COORDS.xy * (1.0 / float(TVK_LIGHT_MAP_COORDS));
#endif
    vec3 eye = wp - vc[TVK_VC_EYE_POSITION].xyz;
    // w: the view depth (clip w); the fog amount rides in v_LIGHT.w.
    v_WORLD = vec4(wp, clip.w);
    v_NORMAL = wn;
    v_TANGENT = wt;
    float fog = vc[TVK_VC_FOG_PARAMS].y * (1.0 - exp(vc[TVK_VC_FOG_PARAMS].x * dot(eye, eye)));
    v_LIGHT = vec4(vc[TVK_VC_LIGHT].xyz, fog);
    v_PROJ = vec4(0.0);
    v_EYE = -eye;
    v_SUN = vc[TVK_VC_LIGHT];
    v_MATERIAL = vc[TVK_VC_MATERIAL];
#ifdef DEBUG
    v_COLOR0 = vc[TVK_VC_COLOR];
#endif
#if defined(SHADOW) && (KEY & TVK_SHADOW_VK_POINT)
    // A point light's cube stores the distance to the light over 40: register 12 holds the
    // light's position and the scale, both over 40.
    v_LIGHT.xyz = vc[TVK_VC_LIGHT].xyz - wp * vc[TVK_VC_LIGHT].w;
#elif defined(SHADOW) && (KEY & TVK_SHADOW_VK_SPOT)
    // A spot light's map stores the depth along the light's axis over 40: register 12 is the
    // fourth column of the light's view-projection over 40.
    v_LIGHT.xyz = vec3(dot(vc[TVK_VC_LIGHT].xyz, wp) + vc[TVK_VC_LIGHT].w, 0.0, 0.0);
#elif defined(PHONG) || defined(TREES) || defined(GRASS) || defined(LMAP)
    if (HAS(TVK_VK_POINT)) {
        // Point and spot lights: the light vector in units of the range, and the projection.
        v_LIGHT.xyz = vc[TVK_VC_LIGHT].xyz - wp * vc[TVK_VC_LIGHT].w;
        v_PROJ = vec4(dot(vc[TVK_VC_LIGHT_MATRIX], w1), dot(vc[TVK_VC_LIGHT_MATRIX + 1], w1),
                      dot(vc[TVK_VC_LIGHT_MATRIX + 2], w1), dot(vc[TVK_VC_LIGHT_MATRIX + 3], w1));
    } else if (HAS(TVK_VK_DIRECTIONAL)) {
        // The directional shadow map's coordinates.
        v_PROJ = vec4(dot(vc[TVK_VC_SHADOW_MATRIX], w1), dot(vc[TVK_VC_SHADOW_MATRIX + 1], w1),
                      dot(vc[TVK_VC_SHADOW_MATRIX + 2], w1), clip.w);
    }
#endif
}
