// Simple vertex programs: the position through the matrix in registers 28-31 (one row per output
// component), the colour from register 0 (or the vertex colour times it), texture coordinates
// passed on; the second colour (register 1) for the two-coordinate form.
#ifndef TEXCOORDS
#define TEXCOORDS 0
#endif

in vec4 in_POSITION0;
out vec4 v_COLOR0;
#ifdef VERTEX_COLOR
in vec4 in_COLOR0;
#endif
#if TEXCOORDS >= 1
in vec4 in_TEXCOORD0;
out vec4 v_TEXCOORD0;
#endif
#if TEXCOORDS >= 2
in vec4 in_TEXCOORD1;
out vec4 v_TEXCOORD1;
out vec4 v_COLOR1;
#endif

void vsMain()
{
    vec4 p = in_POSITION0;
    tvkSetPosition(vec4(dot(vc[28], p), dot(vc[29], p), dot(vc[30], p), dot(vc[31], p)));
#ifdef VERTEX_COLOR
    // Colours are stored as A8R8G8B8 words: blue in the first byte.
    v_COLOR0 = in_COLOR0.zyxw * vc[0];
#else
    v_COLOR0 = vc[0];
#endif
#if TEXCOORDS >= 1
    v_TEXCOORD0 = in_TEXCOORD0;
#endif
#if TEXCOORDS >= 2
    v_TEXCOORD1 = in_TEXCOORD1;
    v_COLOR1 = vc[1];
#endif
}
