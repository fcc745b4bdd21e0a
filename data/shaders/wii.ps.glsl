// Pixel programs of the console-preview pass (MODE): 6 the diffuse map (stage 3), 7 the same
// times the light map (stage 2 at the second coordinates), 8 a layer material's three diffuse maps
// (stages 3-5) weighed by its layer map (stage 0), 9 the same times the light map; each times the
// colour the vertex program lit.
in vec4 v_UV;
in vec4 v_COLOR0;
uniform sampler2D s3;
#if MODE == 7 || MODE == 9
uniform sampler2D s2;
#endif
#if MODE >= 8
uniform sampler2D s0;
uniform sampler2D s4;
uniform sampler2D s5;
#endif

void psMain()
{
    vec2 uv = v_UV.xy;
#if MODE >= 8
    vec3 w = texture(s0, uv).rgb;
    float total = w.r + w.g + w.b;
    vec4 base = total < 1e-3 ? texture(s3, uv)
                             : (texture(s3, uv) * w.r + texture(s4, uv) * w.g + texture(s5, uv) * w.b) / total;
#else
    vec4 base = texture(s3, uv);
#endif
#if MODE == 7 || MODE == 9
    base.rgb *= texture(s2, v_UV.zw).rgb;
#endif
    oC0 = base * v_COLOR0;
}
