// Screen-pass pixel programs (MODE; the number is the Simple entry they fill, for the composites
// the first of their range with the variant in VARIANT):
//   49  the mean of four taps of stage 0 (the shadow maps' and light maps' filter)
//   51  depth-of-field amount into alpha: clamp(depth of stage 0 * c0.x + c0.y, 0, 1) * c0.z
//   52  eight taps of stage 0 (c0..c3: x and w across, y and z down) mixed into the centre by the
//       centre's alpha (the depth-of-field amount), which is kept
//   55  glow edge: four taps of stage 1's glow colour, weighted by c0.zw
//   56  the mean of eight taps of stage 0 (glow and bloom blurs)
//   57  bright pass: the mean of four taps, brightened by its luminance to the power c0.x / 8;
//       the luminance in alpha
//   58  intensity: the four taps' alphas dotted with c0
//   60  ray mask: stage 0 times c1.x, fading to 0 a viewport height from the sun (c0)
//   61  ray streaks: eight taps of stage 0 towards the sun (c0.wz), falling off by c1.x
//   62  HDR composite (VARIANT bits: 1 rays, 2 plain glow, 4 outlined glow): the scene plus bloom
//       times c0, rays and glow, tinted towards c1.rgb by the hunter weight
//   10  the overlays' copy of stage 0; 11 adds stage 1's glow
//   70  an overlay filter's layers (VARIANT 3..5): each takes its channel of stage 0 (mask
//       c2..c6) at its own coordinate and paints it in its colour (c7..c11.rgb), down to the
//       background intensity (.w) where the channel is dark; the sum times c0.rgb, alpha c1.w
//   73  soft blur: four taps times c0.rgb and c1.rgb, alpha c0.w
//   75  filter composite (VARIANT bits: 1 radial blur, 2 film grain, 4 tint, 8 hurt pulse): the
//       scene times c0.x plus the soft blur times c0.y, then grain, tint, hurt colouring (c2),
//       hurt pulse (c7), and fade and contrast: c3.w * x * (x + c4.w)
#ifndef VARIANT
#define VARIANT 0
#endif
in vec4 v_TEXCOORD0;
#if MODE == 21 || MODE == 49 || MODE == 55 || MODE == 57 || MODE == 58 || MODE == 73
#define FOUR_TAPS 1
in vec4 v_TEXCOORD1;
in vec4 v_TEXCOORD2;
in vec4 v_TEXCOORD3;
#endif
#if MODE == 75 && (VARIANT & 8) != 0
in vec4 v_TEXCOORD1;
#endif
#if MODE == 70
in vec4 v_TEXCOORD1;
in vec4 v_TEXCOORD2;
#if VARIANT >= 4
in vec4 v_TEXCOORD3;
#endif
#if VARIANT >= 5
in vec4 v_TEXCOORD4;
#endif
#endif
uniform sampler2D s0;
#if MODE == 11 || MODE == 55 || MODE >= 62
uniform sampler2D s1;
#endif
#if MODE >= 62
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
#endif

const vec3 kLuminance = vec3(0.299, 0.587, 0.114);

#ifdef FOUR_TAPS
vec4 FourTaps(sampler2D s)
{
    return (texture(s, v_TEXCOORD0.xy) + texture(s, v_TEXCOORD1.xy) + texture(s, v_TEXCOORD2.xy) +
            texture(s, v_TEXCOORD3.xy)) * 0.25;
}
#endif

vec4 EightTaps()
{
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        sum += texture(s0, v_TEXCOORD0.xy + pc[k].xy);
        sum += texture(s0, v_TEXCOORD0.xy + pc[k].wz);
    }
    return sum * 0.125;
}

#if MODE == 70
vec3 OverlayLayer(int k, vec2 at)
{
    float channel = clamp(dot(texture(s0, at).rgb, pc[2 + k].rgb), 0.0, 1.0);
    vec4 paint = pc[7 + k];
    return paint.rgb * mix(paint.w, 1.0, channel);
}
#endif

void psMain()
{
    vec2 uv = v_TEXCOORD0.xy;
#if MODE == 10
    oC0 = texture(s0, uv);
#elif MODE == 11
    vec4 c = texture(s0, uv);
    oC0 = vec4(c.rgb + texture(s1, uv).rgb, c.a);
#elif MODE == 70
    vec3 c = OverlayLayer(0, v_TEXCOORD0.xy) + OverlayLayer(1, v_TEXCOORD1.xy) + OverlayLayer(2, v_TEXCOORD2.xy);
#if VARIANT >= 4
    c += OverlayLayer(3, v_TEXCOORD3.xy);
#endif
#if VARIANT >= 5
    c += OverlayLayer(4, v_TEXCOORD4.xy);
#endif
    oC0 = vec4(c * pc[0].rgb, pc[1].a);
#elif MODE == 49
    oC0 = FourTaps(s0);
#elif MODE == 51
    float amount = clamp(texture(s0, uv).r * pc[0].x + pc[0].y, 0.0, 1.0) * pc[0].z;
    oC0 = vec4(0.0, 0.0, 0.0, amount);
#elif MODE == 52
    vec4 centre = texture(s0, uv);
    oC0 = vec4(mix(centre.rgb, EightTaps().rgb, clamp(centre.a, 0.0, 1.0)), centre.a);
#elif MODE == 55
    vec4 glow = FourTaps(s1);
    oC0 = glow * pc[0].z + vec4(glow.a * pc[0].w);
#elif MODE == 56
    oC0 = EightTaps();
#elif MODE == 57
    vec4 c = FourTaps(s0);
    float l = dot(c.rgb, kLuminance);
    oC0 = vec4(c.rgb * pow(max(l, 0.0001), pc[0].x * 0.125), l);
#elif MODE == 58
    vec4 a = vec4(texture(s0, v_TEXCOORD0.xy).a, texture(s0, v_TEXCOORD1.xy).a, texture(s0, v_TEXCOORD2.xy).a,
                  texture(s0, v_TEXCOORD3.xy).a);
    oC0 = vec4(dot(a, pc[0]));
#elif MODE == 60
    vec2 fromSun = uv * pc[0].xy - pc[0].wz;
    oC0 = texture(s0, uv) * pc[1].x * max(0.0, 1.0 - length(fromSun));
#elif MODE == 61
    vec2 toSun = pc[0].wz - uv * pc[0].xy;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        float t = float(i) / 8.0;
        sum += texture(s0, uv + toSun * t) / (1.0 + pc[1].x * t);
    }
    oC0 = sum * 0.125;
#elif MODE == 62
    vec4 c = texture(s0, uv) + texture(s1, uv) * pc[0];
#if (VARIANT & 1) != 0
    c += texture(s2, uv);
#endif
#if (VARIANT & 2) != 0
    c += texture(s3, uv);
#endif
#if (VARIANT & 4) != 0
    c += texture(s4, uv);
#endif
    // The hunter weight: c1.w is 1 - h once bloom is on, else -h.
    float h = pc[0].x > 0.0 ? 1.0 - pc[1].w : -pc[1].w;
    float l = dot(c.rgb, kLuminance);
    oC0 = vec4(c.rgb * (1.0 - h) + l * pc[1].rgb * (4.0 / 3.0), 1.0);
#elif MODE == 73
    vec4 c = FourTaps(s0);
    oC0 = vec4(c.rgb * 4.0 * pc[0].rgb * pc[1].rgb, pc[0].a);
#elif MODE == 75
#if (VARIANT & 1) != 0
    vec4 scene = vec4(0.0);
    for (int i = 0; i < 9; ++i) scene += texture(s0, uv + v_TEXCOORD0.zw * (float(i - 4) / 8.0));
#else
    vec4 scene = texture(s0, uv);
#endif
    vec3 c = scene.rgb * pc[0].x + texture(s1, uv).rgb * pc[0].y;
#if (VARIANT & 2) != 0
    float grain = texture(s2, uv * pc[1].xy + pc[1].zw).r;
    c = c * pc[0].z + vec3(grain * pc[0].w);
#endif
#if (VARIANT & 4) != 0
    c = c * pc[4].rgb + dot(c, kLuminance) * pc[3].rgb;
#endif
    c = c * (pc[2].w + pc[2].xyz);
#if (VARIANT & 8) != 0
    float edge = dot(v_TEXCOORD1.xy, v_TEXCOORD1.xy) * 0.5;
    c.r += pc[7].x * edge * 0.25;
    c *= 1.0 - pc[7].y * edge;
#endif
    c = pc[3].w * c * (c + vec3(pc[4].w));
    oC0 = vec4(c, 1.0);
#endif
}
