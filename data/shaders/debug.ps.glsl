// Pixel programs of the textured debug view (MODE): 46 the diffuse map (stage 3), 47 a fur
// shell's diffuse map, 48 a layer material's three diffuse maps (stages 3-5) weighed by its layer
// map (stage 0); each times the material colour (register 1) and the view's tint (register 0,
// from mesh.vs.glsl DEBUG). Unlit.
in vec4 v_UV;
in vec4 v_COLOR0;
uniform sampler2D s3;
#if MODE == 48
uniform sampler2D s0;
uniform sampler2D s4;
uniform sampler2D s5;
#endif

void psMain()
{
    vec2 uv = v_UV.xy;
#if MODE == 48
    vec3 w = texture(s0, uv).rgb;
    float total = w.r + w.g + w.b;
    vec4 base = total < 1e-3 ? texture(s3, uv)
                             : (texture(s3, uv) * w.r + texture(s4, uv) * w.g + texture(s5, uv) * w.b) / total;
#else
    vec4 base = texture(s3, uv);
#endif
    oC0 = base * pc[TVK_PC_DIFFUSE] * v_COLOR0;
}
