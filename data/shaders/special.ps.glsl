// Pixel programs of the special passes (PASS): ENVIRONMENT the sky's diffuse map (stage 3) with
// the emissive colour, scaled by the exposure as the lit passes are; MIRROR the mirror view
// (stage 4) and REFRACTION the scene behind the surface (stage 1) with the reflection cube map
// (stage 4), both bent by the normal map (stage 3) when DISTORT is set and weighted by the view angle
// when FRESNEL is set; XRAY the X-ray or glow colour (register 5) on its diffuse map, faded with
// the model height's distance from the centre (register 6) when RADIUS is set; OUTLINE a glow
// that is strongest where the surface turns away from the eye. FOG_MAP reads the fog colour from
// the fog map (stage 15).
// From mesh.vs.glsl (SPECIAL): v_UV (z the model-space height), v_NORMAL, v_EYE (towards the
// eye), the fog amount in v_LIGHT.w.
in vec4 v_UV;
in vec3 v_NORMAL;
in vec3 v_EYE;
in vec4 v_LIGHT;
uniform sampler2D s1;
uniform sampler2D s3;
#ifdef REFRACTION
uniform samplerCube s4;
#else
uniform sampler2D s4;
#endif
#ifdef FOG_MAP
uniform sampler2D s15;
#endif

vec3 Fogged(vec3 color)
{
    vec3 fogColor = pc[TVK_PC_FOG_COLOR].rgb;
#ifdef FOG_MAP
    fogColor *= texture(s15, vec2(v_LIGHT.w, 0.5)).rgb;
#endif
    return mix(color, fogColor, clamp(v_LIGHT.w, 0.0, 1.0));
}

// The screen position of the pixel in a target as large as the view (stage 1's scene copy).
vec2 ScreenUV() { return gl_FragCoord.xy / vec2(textureSize(s1, 0)); }

// The screen position bent by the normal map: register 5 z is the parallax, w the refraction.
vec2 BentUV(vec2 uv)
{
#ifdef DISTORT
    vec3 bump = texture(s3, v_UV.xy).xyz * 2.0 - 1.0;
    uv += bump.xy * pc[TVK_PC_MIRROR].w * 0.1 + bump.xy * pc[TVK_PC_MIRROR].z * 0.05;
#endif
    return uv;
}

// How much of the reflection shows: all of it, or more at grazing angles with FRESNEL.
float Facing()
{
#ifdef FRESNEL
    float c = abs(dot(normalize(v_NORMAL), normalize(v_EYE)));
    return 0.2 + 0.8 * pow(1.0 - c, 2.0);
#else
    return 1.0;
#endif
}

void psMain()
{
    float exposure = 0.666 / max(pc[TVK_PC_HDR_COLOR].w, 1e-6);
#if defined(ENVIRONMENT)
    vec4 base = texture(s3, v_UV.xy);
    oC0 = vec4((base.rgb + pc[TVK_PC_EMISSIVE].rgb) * exposure, base.a * pc[TVK_PC_DIFFUSE].w);
#elif defined(MIRROR)
    // Register 5 x is 0 for an additive mirror (the reflection added to what is there).
    vec2 uv = BentUV(ScreenUV());
    vec3 reflection = texture(s4, uv).rgb * pc[TVK_PC_REFLECTION].rgb * pc[TVK_PC_REFLECTION].w * Facing();
    oC0 = vec4(Fogged(reflection) * exposure, 1.0);
#elif defined(REFRACTION)
    vec2 uv = BentUV(ScreenUV());
    vec3 behind = texture(s1, uv).rgb;
    vec3 around = reflect(-normalize(v_EYE), normalize(v_NORMAL));
    vec3 reflection = texture(s4, around).rgb * pc[TVK_PC_REFLECTION].rgb * pc[TVK_PC_REFLECTION].w * Facing();
    // The scene behind is already exposed; an additive reflection (x = 0) is added to it, another
    // one takes its share.
    vec3 color = pc[TVK_PC_MIRROR].x > 0.5 ? mix(behind, reflection * exposure, clamp(pc[TVK_PC_REFLECTION].w, 0.0, 1.0))
                                           : behind + reflection * exposure;
    oC0 = vec4(Fogged(color), 1.0);
#elif defined(XRAY)
    vec4 color = texture(s3, v_UV.xy) * pc[TVK_PC_MIRROR];
#ifdef RADIUS
    color.rgb *= clamp(1.0 - abs(v_UV.z - pc[TVK_PC_REFLECTION].x) * pc[TVK_PC_REFLECTION].y, 0.0, 1.0);
#endif
#ifdef OUTLINE
    float c = abs(dot(normalize(v_NORMAL), normalize(v_EYE)));
    color.rgb *= 1.0 - c;
#endif
    oC0 = vec4(color.rgb * exposure, color.a);
#endif
}
