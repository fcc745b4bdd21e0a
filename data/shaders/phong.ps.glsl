// Forward lighting of the Phong, Trees, Grass and LMap families. The key's light bits choose the
// pass: none the ambient pass (ambient, emissive, fog colour), the directional bit adds N.L from
// the directional light with the cascaded shadow compare, the point bit a point light, both a spot
// light, each attenuated and with its shadow and projection variants; specular by its mask bit.
// The colour leaves scaled by the exposure: pixel register 9 holds 0.666 over it in w. The LMap
// family draws a surface's light into its light map: the same terms without a diffuse map, fog or
// exposure, over the map's range.
in vec4 v_UV;
in vec4 v_WORLD;
in vec3 v_NORMAL;
in vec3 v_TANGENT;
in vec4 v_LIGHT;
in vec4 v_PROJ;
in vec3 v_EYE;
in vec4 v_SUN;
uniform sampler2D s3;
uniform sampler2D s7;
uniform sampler2D s15;
#if defined(PHONG) && (KEY & TVK_PK_LAYER)
// A layer material: its layer map (stage 0) weighs the three diffuse maps (stages 3-5) by its red,
// green and blue.
uniform sampler2D s0;
uniform sampler2D s4;
uniform sampler2D s5;
vec4 LayerDiffuse(vec2 uv)
{
    vec3 w = texture(s0, uv).rgb;
    float total = w.r + w.g + w.b;
    if (total < 1e-3) return texture(s3, uv);
    return (texture(s3, uv) * w.r + texture(s4, uv) * w.g + texture(s5, uv) * w.b) / total;
}
#define DIFFUSE(uv) LayerDiffuse(uv)
#else
#define DIFFUSE(uv) texture(s3, uv)
#endif
#ifndef KEY
#define KEY 0
#endif
#define HAS(bits) ((KEY & (bits)) == (bits))
#define POINT_LIGHT (HAS(TVK_PK_POINT) && !HAS(TVK_PK_DIRECTIONAL))
#define SPOT_LIGHT HAS(TVK_PK_POINT | TVK_PK_DIRECTIONAL)
#define SUN_LIGHT (HAS(TVK_PK_DIRECTIONAL) && !HAS(TVK_PK_POINT))
#if defined(PHONG) || defined(LMAP)
#define PHONG_TERMS 1
#else
#define PHONG_TERMS 0
#endif
#if PHONG_TERMS && (KEY & TVK_PK_POINT) && (KEY & TVK_PK_DIRECTIONAL)
uniform sampler2D s11;
#elif PHONG_TERMS && (KEY & TVK_PK_POINT)
uniform samplerCube s11;
#endif
#if (KEY & TVK_PK_POINT) && (KEY & TVK_PK_DIRECTIONAL)
uniform sampler2D s14;
#elif (KEY & TVK_PK_POINT)
uniform samplerCube s14;
#elif TVK_HW_SHADOW
uniform sampler2DShadow s14;
#else
uniform sampler2D s14;
#endif

// The directional shadow. v_PROJ.xyz holds the position in the first split's map; split i scales
// it by its weight about the first split's translation and moves it to its own (pixel registers
// 10-13: translation, weight). The first split whose quadrant holds the pixel answers, with four
// taps half a texel apart (pixel register 15) compared with the map's depth; the read-back
// depth maps (no compare in the sampler) hold depth where the coordinates count 1/4096 steps.
float SunShadow()
{
#if !(KEY & TVK_PK_POINT)
    vec3 first = pc[TVK_PC_CASCADES].xyz;
    float half_texel = abs(pc[TVK_PC_SHADOW_PCF2].z);
    for (int i = 0; i < TVK_PC_CASCADE_COUNT; ++i) {
        vec4 c = pc[TVK_PC_CASCADES + i];
        vec3 s = (v_PROJ.xyz - first) * c.w + c.xyz;
        vec2 quadrant = vec2((i & 1) != 0 ? 0.75 : 0.25, (i & 2) != 0 ? 0.75 : 0.25);
        if (any(greaterThan(abs(s.xy - quadrant), vec2(0.24)))) continue;
        float lit = 0.0;
        for (int k = 0; k < 4; ++k) {
            vec2 at = s.xy + vec2(k == 1 || k == 3 ? half_texel : -half_texel, k >= 2 ? half_texel : -half_texel);
#if TVK_HW_SHADOW
            lit += texture(s14, vec3(at, s.z));
#else
            lit += s.z * (1.0 / 4096.0) <= texture(s14, at).r ? 1.0 : 0.0;
#endif
        }
        return lit * 0.25;
    }
#endif
    return 1.0;
}

// Point and spot shadows: the map's distance (and its square) against the pixel's, filtered as a
// variance so that the edge softens. A point light's cube holds the distance to the light and is
// read along the light-space position; a spot light's map holds the depth along its axis, which is
// the projection's w. Both are stored over 40.
float LightShadow()
{
#if (KEY & TVK_PK_POINT) && (KEY & TVK_PK_DIRECTIONAL)
    vec2 moments = texture(s14, v_PROJ.xy / max(v_PROJ.w, 1e-5)).rg;
    float distance = v_PROJ.w * TVK_SHADOW_DISTANCE_SCALE;
#elif (KEY & TVK_PK_POINT)
    vec2 moments = texture(s14, v_PROJ.xyz).rg;
    float distance = length(v_PROJ.xyz) * TVK_SHADOW_DISTANCE_SCALE;
#else
    vec2 moments = vec2(1.0, 1.0);
    float distance = 0.0;
#endif
    if (distance <= moments.x + TVK_SHADOW_DISTANCE_BIAS) return 1.0;
    float variance = max(moments.y - moments.x * moments.x, TVK_SHADOW_MIN_VARIANCE);
    float d = distance - moments.x;
    return variance / (variance + d * d);
}

void psMain()
{
#ifdef LMAP
    vec4 base = vec4(1.0);
#else
    vec4 base = DIFFUSE(v_UV.xy);
#endif
    vec3 n = normalize(v_NORMAL);
#if PHONG_TERMS
    if (SUN_LIGHT) {
        vec3 t = v_TANGENT - n * dot(n, v_TANGENT);
        vec3 m = texture(s7, v_UV.xy).xyz * 2.0 - 1.0;
        // A mesh without tangents keeps its vertex normal (normalising a zero tangent is NaN).
        if (dot(m, m) > 0.01 && dot(t, t) > 1e-8) n = normalize(m.x * normalize(t) + m.y * cross(n, normalize(t)) + m.z * n);
    }
#endif
    vec3 color;
    vec3 l = vec3(0.0);
    float amount = 0.0;
    if (SUN_LIGHT) {
        // Vertex register 12 holds the direction towards the light; the colour is in register 1.
        l = normalize(v_SUN.xyz);
        amount = SunShadow();
    } else if (HAS(TVK_PK_POINT)) {
        float d = length(v_LIGHT.xyz);
        l = v_LIGHT.xyz / max(d, 1e-5);
        amount = clamp(1.0 - d * d, 0.0, 1.0);
        if (HAS(TVK_PK_SHADOW)) amount *= LightShadow();
#if PHONG_TERMS && (KEY & TVK_PK_POINT) && (KEY & TVK_PK_DIRECTIONAL)
        // A spot light lights its cone only: the projection's inside, in front of the light.
        vec2 uv = v_PROJ.xy / max(v_PROJ.w, 1e-5);
        float inside = v_PROJ.w > 0.0 && all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))) ? 1.0 : 0.0;
        amount *= inside;
        if (HAS(TVK_PK_PROJECTION)) amount *= dot(texture(s11, uv).rgb, vec3(0.3333));
#elif PHONG_TERMS && (KEY & TVK_PK_POINT)
        if (HAS(TVK_PK_PROJECTION)) amount *= dot(texture(s11, v_PROJ.xyz).rgb, vec3(0.3333));
#endif
    }
    if (HAS(TVK_PK_POINT) || HAS(TVK_PK_DIRECTIONAL)) {
        float diffuse = max(dot(n, l), 0.0) * amount;
        color = base.rgb * pc[TVK_PC_DIFFUSE].rgb * diffuse;
#if PHONG_TERMS
        if (HAS(TVK_PK_SPECULAR) && diffuse > 0.0) {
            vec3 h = normalize(l + normalize(v_EYE));
            color += pc[TVK_PC_SPECULAR].rgb * pow(max(dot(n, h), 0.0), max(pc[TVK_PC_SPECULAR].w, 1.0)) * amount;
        }
#endif
    } else {
        color = vec3(0.0);
    }
    // The ambient passes (with or without the directional light) carry the ambient light and the
    // emissive colour; the added point and spot passes do not.
    if (!HAS(TVK_PK_POINT)) {
        color += base.rgb * pc[TVK_PC_AMBIENT].rgb;
#if PHONG_TERMS
        color += pc[TVK_PC_EMISSIVE].rgb;
#endif
    }
#ifdef LMAP
    oC0 = vec4(color * (1.0 / float(TVK_LIGHT_MAP_RANGE)), 1.0);
#else
    // Fog: towards the fog colour (zero for light passes, which add no fog), or the fog map's.
    vec3 fogColor = pc[TVK_PC_FOG_COLOR].rgb;
    if (HAS(TVK_PK_FOG_MAP)) fogColor *= texture(s15, vec2(v_LIGHT.w, 0.5)).rgb;
    color = mix(color, fogColor, clamp(v_LIGHT.w, 0.0, 1.0));
    oC0 = vec4(color * (0.666 / max(pc[TVK_PC_HDR_COLOR].w, 1e-6)), base.a * pc[TVK_PC_DIFFUSE].w);
#endif
}
