// Screen-quad pixel programs of the filter chain, depth of field and HDR (Simple entries, by
// MODE): 10 copy, 11 copy plus glow, 51 depth-of-field amount, 52 (also 56, 59) eight-tap
// separable blur, 55 glow source, 57 bright pass, 58 intensity, 60-61 sun rays, 62-69 HDR
// composite (BITS: rays, glow, outline glow), 70-72 definition-file filters of 3-5 layers, 73-74
// motion and soft blur, 75-90 the final composite (BITS: blur, grain, tint, hurt).
in vec4 v_TEXCOORD0;
in vec4 v_TEXCOORD1;
#if MODE == 55 || MODE == 57 || MODE == 58 || MODE == 73 || MODE == 74
in vec4 v_TEXCOORD2;
in vec4 v_TEXCOORD3;
#endif
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
#ifndef BITS
#define BITS 0
#endif

vec4 Taps4()
{
#if MODE == 55 || MODE == 57 || MODE == 58 || MODE == 73 || MODE == 74
    return 0.25 * (texture(s0, v_TEXCOORD0.xy) + texture(s0, v_TEXCOORD1.xy) + texture(s0, v_TEXCOORD2.xy) +
                   texture(s0, v_TEXCOORD3.xy));
#else
    return texture(s0, v_TEXCOORD0.xy);
#endif
}

// Eight taps two per register: horizontal offsets in x and w, vertical ones in y and z.
vec4 Blur8()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        sum += texture(s0, v_TEXCOORD0.xy + pc[i].xy);
        sum += texture(s0, v_TEXCOORD0.xy + pc[i].wz);
    }
    return sum * 0.125;
}

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void psMain()
{
    vec2 uv = v_TEXCOORD0.xy;
#if MODE == 10
    oC0 = texture(s0, uv);
#elif MODE == 11
    oC0 = texture(s0, uv) + texture(s1, v_TEXCOORD1.xy);
#elif MODE == 51
    float amount = clamp(texture(s0, uv).r * pc[0].x + pc[0].y, 0.0, 1.0) * pc[0].z;
    oC0 = vec4(0.0, 0.0, 0.0, amount);
#elif MODE == 52 || MODE == 56 || MODE == 59
    oC0 = Blur8();
#elif MODE == 55
    float depth = Taps4().r;
    vec4 glow = texture(s1, uv);
    oC0 = glow * clamp(depth * pc[0].x + pc[0].y, 0.0, 1.0) * pc[0].z + glow * pc[0].w;
#elif MODE == 57
    vec4 c = Taps4();
    oC0 = vec4(max(c.rgb * pc[0].x + pc[0].y * 0.5, 0.0), 1.0);
#elif MODE == 58
    oC0 = vec4(Luma(Taps4().rgb * pc[0].rgb * 4.0));
#elif MODE == 60 || MODE == 61
    // Rays: samples towards the sun's place on screen (register 0 .zw), fading out.
    vec2 sun = pc[0].wz;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) sum += texture(s0, mix(uv, sun, float(i) / 16.0)) * (1.0 - float(i) / 8.0);
    oC0 = sum * (MODE == 60 ? 0.25 * pc[1].x : 0.25 / max(pc[1].x, 1.0));
#elif MODE >= 62 && MODE <= 69
    vec4 scene = texture(s0, uv);
    vec3 c = scene.rgb + texture(s1, uv).rgb;
#if BITS & 1
    c += texture(s2, uv).rgb;
#endif
#if BITS & 6
    c += texture(s4, uv).rgb * (texture(s3, uv).a + 1.0);
#endif
    // Hunter sense: register 1 mixes in a tinted grey.
    c = c * (1.0 - pc[1].w * step(0.0, pc[1].w)) + vec3(Luma(c)) * pc[1].rgb * pc[0].x;
    oC0 = vec4(c, scene.a);
#elif MODE >= 70 && MODE <= 72
    vec4 t = texture(s0, uv);
    vec3 c = vec3(0.0);
    for (int i = 0; i < MODE - 67; ++i) c += dot(t, pc[2 + i]) * pc[7 + i].rgb;
    oC0 = vec4(c * pc[0].rgb, pc[0].w);
#elif MODE == 73 || MODE == 74
    oC0 = vec4(Taps4().rgb * pc[1].rgb, pc[0].w);
#elif MODE >= 75 && MODE <= 90
    // Register 0: x the scene's weight per tap, y the frame blur's, z and w the grain mix.
    vec3 blurred = texture(s1, uv).rgb;
#if BITS & 1
    // Nine taps towards the blur centre.
    vec3 c = vec3(0.0);
    for (int i = 0; i < 9; ++i) c += texture(s0, uv - v_TEXCOORD0.zw * 0.01 * float(i)).rgb;
    c *= pc[0].x;
#else
    vec3 c = texture(s0, uv).rgb * pc[0].x;
#endif
    c += blurred * pc[0].y;
#if BITS & 2
    float grain = texture(s2, v_TEXCOORD1.zw * pc[1].xy + pc[1].zw).r;
    c = c * pc[0].z + c * grain * pc[0].w * 2.0;
#endif
#if BITS & 4
    // Tint towards the grey of registers 3 and 4.
    c = c * pc[4].rgb + Luma(c) * pc[3].rgb;
#endif
#if BITS & 8
    // Hurt: green and blue fall (register 2), the picture darkens with register 7.
    c = vec3(c.r, c.g * (1.0 + pc[2].y), c.b * (1.0 + pc[2].z)) * (1.0 - 0.25 * pc[7].y);
#endif
    oC0 = vec4(c, 1.0);
#else
    oC0 = vec4(1.0, 0.0, 1.0, 1.0);
#endif
}
