// Screen-quad vertex programs of the filter chain, depth of field and HDR (Simple entries):
// the position through the screen transform of registers 28-31 and the texture coordinate
// (TAPS=1: entry 21, four coordinates moved by the offsets of registers 32-35 and scaled by 36,
// moved by 37; otherwise entries 19, 20 and 22: the coordinate scaled by register 34 and moved by
// 32, with the centre of registers 33 and 36 for the composite's radial blur; WAVE=1: entry 20,
// the hurt wobble).
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
out vec4 v_TEXCOORD0;
out vec4 v_TEXCOORD1;
#if TAPS
out vec4 v_TEXCOORD2;
out vec4 v_TEXCOORD3;
#endif

void vsMain()
{
    vec4 p = vec4(in_POSITION0.xy, in_POSITION0.z, 1.0);
    tvkSetPosition(vec4(dot(vc[28], p), dot(vc[29], p), dot(vc[30], p), dot(vc[31], p)));
    vec2 t = in_TEXCOORD0.xy;
#if TAPS
    vec2 base = t * vc[36].xy + vc[37].xy;
    v_TEXCOORD0 = vec4(base + vc[32].xy, t);
    v_TEXCOORD1 = vec4(base + vc[33].xy, t);
    v_TEXCOORD2 = vec4(base + vc[34].xy, t);
    v_TEXCOORD3 = vec4(base + vc[35].xy, t);
#else
    vec2 uv = t * vc[34].xy + vc[32].xy;
#if WAVE
    uv += vec2(sin(t.y * 31.0), cos(t.x * 23.0)) * 0.003;
#endif
    v_TEXCOORD0 = vec4(uv, (t + vc[33].xy) * vc[36].xy);
    v_TEXCOORD1 = vec4(in_TEXCOORD1.xy, t);
#endif
}
