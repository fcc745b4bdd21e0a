// Screen-pass vertex programs (MODE): the quad's position through the screen transform in
// registers 28-31, its coordinate passed on as follows.
//   19  the coordinate times c34.xy plus c32.xy; in .zw the composite's radial-blur step, from the
//       blur centre (c32.zw, c33.xy) turned and scaled by c34.zw and c35.zw
//   20  the same, with the position in clip space (-1..1 across the viewport) for the hurt vignette
//   21  four taps: the coordinate times c36.xy plus c37.xy, offset by c32..c35.xy
//   22  the overlays' quad: the coordinate as it is
//   3   the overlay layers' quad (VARIANT 3..5 coordinate sets, each passed on as it is)
#ifndef VARIANT
#define VARIANT 0
#endif
#if MODE == 3
#define LAYER_SETS VARIANT
#else
#define LAYER_SETS 0
#endif
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec4 v_TEXCOORD0;
#if MODE == 20 || MODE == 21 || LAYER_SETS >= 3
out vec4 v_TEXCOORD1;
#endif
#if MODE == 21 || LAYER_SETS >= 3
out vec4 v_TEXCOORD2;
#endif
#if MODE == 21 || LAYER_SETS >= 4
out vec4 v_TEXCOORD3;
#endif
#if LAYER_SETS >= 3
in vec4 in_TEXCOORD1;
in vec4 in_TEXCOORD2;
#endif
#if LAYER_SETS >= 4
in vec4 in_TEXCOORD3;
#endif
#if LAYER_SETS >= 5
in vec4 in_TEXCOORD4;
out vec4 v_TEXCOORD4;
#endif

void vsMain()
{
    vec4 p = in_POSITION0;
    vec4 clip = vec4(dot(vc[28], p), dot(vc[29], p), dot(vc[30], p), dot(vc[31], p));
    tvkSetPosition(clip);
#if MODE == 22 || MODE == 3
    v_TEXCOORD0 = vec4(in_TEXCOORD0.xy, 0.0, 1.0);
#if LAYER_SETS >= 3
    v_TEXCOORD1 = vec4(in_TEXCOORD1.xy, 0.0, 1.0);
    v_TEXCOORD2 = vec4(in_TEXCOORD2.xy, 0.0, 1.0);
#endif
#if LAYER_SETS >= 4
    v_TEXCOORD3 = vec4(in_TEXCOORD3.xy, 0.0, 1.0);
#endif
#if LAYER_SETS >= 5
    v_TEXCOORD4 = vec4(in_TEXCOORD4.xy, 0.0, 1.0);
#endif
#elif MODE == 21
    vec2 uv = in_TEXCOORD0.xy * vc[36].xy + vc[37].xy;
    v_TEXCOORD0 = vec4(uv + vc[32].xy, 0.0, 1.0);
    v_TEXCOORD1 = vec4(uv + vc[33].xy, 0.0, 1.0);
    v_TEXCOORD2 = vec4(uv + vc[34].xy, 0.0, 1.0);
    v_TEXCOORD3 = vec4(uv + vc[35].xy, 0.0, 1.0);
#else
    vec2 uv = in_TEXCOORD0.xy * vc[34].xy + vc[32].xy;
    vec2 step = (uv + vc[33].xy) * vc[35].zw + (uv.yx + vc[32].zw) * vc[34].zw;
    v_TEXCOORD0 = vec4(uv, step);
#if MODE == 20
    v_TEXCOORD1 = vec4(clip.xy / clip.w, 0.0, 1.0);
#endif
#endif
}
