// The deferred pass's geometry buffer (our own layout): oC0 the view depth (R32F), oC1 the
// albedo with the material's order number / 255 in alpha (vertex register 16.w), oC2 the world
// normal mapped to 0..1 with the ambient-map occlusion in alpha. The shade passes read the first
// on stage 2, the other two on stages 0 and 1, and the material's row of the material table by
// the order number. The normal-map bit as the forward passes; the layer bit blends a layer
// material's three diffuse maps (stages 3-5) by its layer map's red, green and blue (stage 0).
// ALPHA_TEST (the Simple pixel programs 14 and 15 of trees and grass) drops texels below the
// alpha-test reference. The dissolve bit drops a dying animal's pixels where the noise of stage 11
// lies below the threshold in 16.z (whole 255ths). The target-holes bit multiplies the albedo by
// the part's hole texture on stage 6 (white paper, black holes) at the diffuse coordinates.
in vec4 v_UV;
in vec4 v_WORLD;
in vec3 v_NORMAL;
in vec3 v_TANGENT;
in vec4 v_MATERIAL;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s7;
#if (KEY & TVK_PK_LAYER)
uniform sampler2D s0;
uniform sampler2D s4;
uniform sampler2D s5;
#endif
#ifndef KEY
#define KEY 0
#endif
#define HAS(bits) ((KEY & (bits)) == (bits))
#if (KEY & TVK_PK_DISSOLVE_DEFER)
uniform sampler2D s11;
#endif
#if (KEY & TVK_PK_TARGET_HOLES) && !(KEY & TVK_PK_LAYER)
uniform sampler2D s6;
#endif

void psMain()
{
#if (KEY & TVK_PK_DISSOLVE_DEFER)
    if (texture(s11, v_UV.xy * 4.0).r * 255.0 < v_MATERIAL.z) discard;
#endif
    vec4 base = texture(s3, v_UV.xy);
#ifdef ALPHA_TEST
    // Trees, grass and billboards: texels below the material's reference (16.z, a fraction of
    // full alpha) are holes.
    if (base.a < v_MATERIAL.z) discard;
#endif
#if (KEY & TVK_PK_LAYER)
    vec3 w = texture(s0, v_UV.xy).rgb;
    float total = w.r + w.g + w.b;
    if (total >= 1e-3) base = (base * w.r + texture(s4, v_UV.xy) * w.g + texture(s5, v_UV.xy) * w.b) / total;
#endif
#if (KEY & TVK_PK_TARGET_HOLES) && !(KEY & TVK_PK_LAYER)
    base.rgb *= texture(s6, v_UV.xy).rgb;
#endif
    vec3 n = normalize(v_NORMAL);
    if (HAS(TVK_PK_NORMAL_MAP)) {
        vec3 t = v_TANGENT - n * dot(n, v_TANGENT);
        vec3 m = texture(s7, v_UV.xy).xyz * 2.0 - 1.0;
        // A mesh without tangents keeps its vertex normal (normalising a zero tangent is NaN).
        if (dot(m, m) > 0.01 && dot(t, t) > 1e-8) n = normalize(m.x * normalize(t) + m.y * cross(n, normalize(t)) + m.z * n);
    }
    float occlusion = HAS(TVK_PK_AMBIENT_MAP) ? texture(s2, v_UV.zw * (1.0 / 16384.0)).r : 1.0;
    oC0 = vec4(v_WORLD.w, 0.0, 0.0, 1.0);
    oC1 = vec4(base.rgb, v_MATERIAL.w);
    oC2 = vec4(n * 0.5 + 0.5, occlusion);
}
