// Shade geometry (the full-view quad in camera space, a light's cube or pyramid in light space):
// rows 32-34 place it in the world, the view-projection rows put it on screen. The ray from the
// eye to the vertex and the vertex's view depth let a pixel rebuild the position of the scene
// point behind it from the geometry buffer's depth. MARK: the stencil-marking program (no ray).
in vec4 in_POSITION0;
#ifndef MARK
out vec4 v_RAY;
#endif

void vsMain()
{
    vec4 p = vec4(in_POSITION0.xyz, 1.0);
    vec4 w = vec4(dot(vc[TVK_VC_WORLD], p), dot(vc[TVK_VC_WORLD + 1], p), dot(vc[TVK_VC_WORLD + 2], p), 1.0);
    vec4 clip = vec4(dot(vc[TVK_VC_VIEW_PROJ], w), dot(vc[TVK_VC_VIEW_PROJ + 1], w), dot(vc[TVK_VC_VIEW_PROJ + 2], w),
                     dot(vc[TVK_VC_VIEW_PROJ + 3], w));
    tvkSetPosition(clip);
#ifndef MARK
    v_RAY = vec4(w.xyz - vc[TVK_VC_EYE_POSITION].xyz, clip.w);
#endif
}
