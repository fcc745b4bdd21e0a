// Particle vertex programs (by KEY): the blended and the refracting quads (position, vertex
// colour, texture coordinate, fog amount and view depth) and the alpha mask (position only). The
// position goes through the view-projection in registers 28-31.
#define MASK (KEY == TVK_SIMPLE_PARTICLE_MASK_VS)
in vec4 in_POSITION0;
#if !MASK
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 v_COLOR0;
out vec4 v_TEXCOORD0;
// x: the fog amount; y: the view depth (clip w).
out vec4 v_FOG;
#endif

void vsMain()
{
    vec4 p = vec4(in_POSITION0.xyz, 1.0);
    vec4 clip = vec4(dot(vc[TVK_VC_VIEW_PROJ], p), dot(vc[TVK_VC_VIEW_PROJ + 1], p), dot(vc[TVK_VC_VIEW_PROJ + 2], p),
                     dot(vc[TVK_VC_VIEW_PROJ + 3], p));
    tvkSetPosition(clip);
#if !MASK
    // Colours are stored as A8R8G8B8 words: blue in the first byte.
    v_COLOR0 = in_COLOR0.zyxw;
    v_TEXCOORD0 = in_TEXCOORD0;
    vec3 eye = p.xyz - vc[TVK_VC_EYE_POSITION].xyz;
    float fog = vc[TVK_VC_FOG_PARAMS].y * (1.0 - exp(vc[TVK_VC_FOG_PARAMS].x * dot(eye, eye)));
    v_FOG = vec4(fog, clip.w, 0.0, 0.0);
#endif
}
