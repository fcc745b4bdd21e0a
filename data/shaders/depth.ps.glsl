// Depth programs: the depth pass (ZPass) and the shadow maps (Shadow). The colour is the view depth
// (the depth pass's R32F target) or, for a point or spot light's map, the vertex program's
// distance (over 40) with its square, for the filtered compare. The alpha-test bit drops texels
// whose alpha lies below the reference in vertex register 16.z (a fraction of full alpha, as the
// materials keep it); the depth pass's dissolve bit and the shadow's fade bit drop the pixels whose
// noise (stage 11) lies below the dissolve threshold, which those passes add to the reference in
// whole 255ths, so there the reference is what lies above the whole part.
#if defined(KEY) && (KEY & TVK_PK_ALPHA_TEST)
#define ALPHA_TEST 1
#endif
#if defined(KEY) && defined(ZPASS) && (KEY & TVK_PK_DISSOLVE)
#define DISSOLVE 1
#endif
#if defined(KEY) && defined(SHADOW) && (KEY & (TVK_SHADOW_PK_POINT | TVK_SHADOW_PK_SPOT))
#define DISTANCE 1
#endif
#if defined(KEY) && defined(SHADOW) && (KEY & TVK_SHADOW_PK_FADE)
#define DISSOLVE 1
#endif
in vec4 v_UV;
in vec4 v_WORLD;
in vec4 v_LIGHT;
in vec4 v_MATERIAL;
#ifdef ALPHA_TEST
uniform sampler2D s3;
#endif
#ifdef DISSOLVE
uniform sampler2D s11;
#endif

void psMain()
{
#ifdef ALPHA_TEST
#ifdef DISSOLVE
    float reference = fract(v_MATERIAL.z);
#else
    float reference = v_MATERIAL.z;
#endif
    if (texture(s3, v_UV.xy).a < reference) discard;
#endif
#ifdef DISSOLVE
    if (texture(s11, v_UV.xy * 4.0).r * 255.0 < v_MATERIAL.z) discard;
#endif
#ifdef DISTANCE
    float d = length(v_LIGHT.xyz);
    oC0 = vec4(d, d * d, 0.0, 1.0);
#else
    oC0 = vec4(v_WORLD.w, 0.0, 0.0, 1.0);
#endif
}
