// Fur shells: the fur's diffuse map (stage 3) lit by the object's light map (stage 2) at the fur's
// light-map coordinates. The map holds the light over its range, which pixel register 1 gives
// back (rgb) with the fur's alpha-blend value (w). Then fog and the exposure as in the forward
// passes; KEY's fog-map bit takes the fog colour from the fog map. DISSOLVE (a dying animal's
// shells) drops the pixels whose noise (stage 11) lies below the threshold in vertex register 16.z,
// as the depth pass's dissolve does.
in vec4 v_UV;
in vec4 v_LIGHT;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s15;
#ifdef DISSOLVE
in vec4 v_MATERIAL;
uniform sampler2D s11;
#endif
#ifndef KEY
#define KEY 0
#endif
#define HAS(bits) ((KEY & (bits)) == (bits))

void psMain()
{
#ifdef DISSOLVE
    if (texture(s11, v_UV.xy * 4.0).r * 255.0 < v_MATERIAL.z) discard;
#endif
    vec4 fur = texture(s3, v_UV.xy);
    vec3 light = texture(s2, v_UV.zw).rgb * pc[TVK_PC_DIFFUSE].rgb + pc[TVK_PC_AMBIENT].rgb;
    vec3 color = fur.rgb * light;
    vec3 fogColor = pc[TVK_PC_FOG_COLOR].rgb;
    if (HAS(TVK_SIMPLE_PK_FOG_MAP)) fogColor *= texture(s15, vec2(v_LIGHT.w, 0.5)).rgb;
    color = mix(color, fogColor, clamp(v_LIGHT.w, 0.0, 1.0));
    oC0 = vec4(color * (0.666 / max(pc[TVK_PC_HDR_COLOR].w, 1e-6)), fur.a * pc[TVK_PC_DIFFUSE].w);
}
