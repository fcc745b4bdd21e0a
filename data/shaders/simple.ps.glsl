// Simple pixel programs (MODE): 0 the colour; 1 stage 0 times the colour; 3 stage 0 at the first
// coordinate times the first colour plus stage 0 at the second coordinate times the second;
// 5 stages 0, 1 and 2 at the coordinate times the colour.
in vec4 v_COLOR0;
#if MODE >= 1
in vec4 v_TEXCOORD0;
uniform sampler2D s0;
#endif
#if MODE == 3
in vec4 v_TEXCOORD1;
in vec4 v_COLOR1;
#endif
#if MODE == 5
uniform sampler2D s1;
uniform sampler2D s2;
#endif

void psMain()
{
#if MODE == 0
    oC0 = v_COLOR0;
#elif MODE == 1
    oC0 = texture(s0, v_TEXCOORD0.xy) * v_COLOR0;
#elif MODE == 3
    oC0 = texture(s0, v_TEXCOORD0.xy) * v_COLOR0 + texture(s0, v_TEXCOORD1.xy) * v_COLOR1;
#elif MODE == 5
    vec2 uv = v_TEXCOORD0.xy;
    oC0 = texture(s0, uv) * texture(s1, uv) * texture(s2, uv) * v_COLOR0;
#endif
}
