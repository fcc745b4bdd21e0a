// Particle pixel programs (by KEY): the plain one, the unit's texture (stage 2) times its colour,
// fogged towards pixel register 8 (black for additive units, so they fade out); the soft one,
// the same faded where the scene's view depth (stage 0) lies close behind the quad; the alpha
// mask, which writes alpha 0 over the covered pixels; the refracting one, the scene drawn so far
// (stage 1) read at the pixel moved by the unit's texture (a normal map in red and green), and
// its soft form. Colours stay as the definitions give them (not scaled by the HDR exposure as lit
// surfaces are): a fire in a dark level keeps its colours instead of burning out to white, and
// the coronas' sprites are drawn the same way.
#define SOFT (KEY == TVK_SIMPLE_PARTICLE_SOFT_PS || KEY == TVK_SIMPLE_PARTICLE_REFRACT_SOFT_PS)
#define REFRACT (KEY == TVK_SIMPLE_PARTICLE_REFRACT_PS || KEY == TVK_SIMPLE_PARTICLE_REFRACT_SOFT_PS)
#define MASK (KEY == TVK_SIMPLE_PARTICLE_MASK_PS)
#if !MASK
in vec4 v_COLOR0;
in vec4 v_TEXCOORD0;
in vec4 v_FOG;
uniform sampler2D s2;
#endif
#if SOFT
uniform sampler2D s0;
#endif
#if REFRACT
uniform sampler2D s1;
#endif

// How far (view units) behind the quad the scene must lie for the quad to show in full.
const float kSoftDepth = 0.5;
// How many pixels a full-strength normal moves the refracted scene.
const float kRefractPixels = 24.0;

void psMain()
{
#if MASK
    oC0 = vec4(0.0);
#else
    vec4 texel = texture(s2, v_TEXCOORD0.xy);
    float fade = 1.0;
#if SOFT
    float scene = texelFetch(s0, ivec2(gl_FragCoord.xy), 0).r;
    fade = clamp((scene - v_FOG.y) / kSoftDepth, 0.0, 1.0);
#endif
#if REFRACT
    ivec2 size = textureSize(s1, 0);
    vec2 shift = (texel.rg * 2.0 - 1.0) * kRefractPixels * v_COLOR0.a * fade;
    ivec2 at = clamp(ivec2(gl_FragCoord.xy + shift), ivec2(0), size - 1);
    oC0 = vec4(texelFetch(s1, at, 0).rgb, texel.a);
#else
    vec4 color = texel * v_COLOR0;
    color.rgb = mix(color.rgb, pc[TVK_PC_FOG_COLOR].rgb, clamp(v_FOG.x, 0.0, 1.0));
    oC0 = vec4(color.rgb, color.a * fade);
#endif
#endif
}
