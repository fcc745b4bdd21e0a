// The billboard grass quads: the geometry buffer's (Simple vertex 31), the solid and textured
// debug views' (59 FLAT and 60 TEXTURED: the colour of register 0) and the console pass's (18
// CONSOLE: the item's colour). Each of an item's four vertices carries its base position, the
// packed word, the collection's corner word (horizontal and vertical code, wind) and its texture
// word (u, v, alpha-test reference in 255ths, order number). The packed word holds the variation
// in its first byte and the fade from bit 19 (4096 is full size); the console's holds the colour's
// blue, green and red bytes and the fade in 32nds. The quad stands upright and turns to the
// camera's right vector (register 24, the transposed view's first row).
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_COLOR1;
in vec4 in_COLOR2;
out vec4 v_UV;
out vec4 v_WORLD;
out vec3 v_NORMAL;
out vec3 v_TANGENT;
out vec4 v_MATERIAL;
out vec4 v_COLOR0;

void vsMain()
{
    vec4 packedWord = floor(in_COLOR0 * 255.0 + 0.5);
    vec4 corner = floor(in_COLOR1 * 255.0 + 0.5);
    vec4 tex = floor(in_COLOR2 * 255.0 + 0.5);
#ifdef CONSOLE
    float scale = packedWord.w * 32.0 / 4096.0;
    v_COLOR0 = vec4(packedWord.z, packedWord.y, packedWord.x, 255.0) / 255.0;
#else
    float scale = (packedWord.w * 32.0 + floor(packedWord.z / 8.0)) / 4096.0;
#if defined(FLAT) || defined(TEXTURED)
    v_COLOR0 = vc[TVK_VC_COLOR];
#else
    v_COLOR0 = vec4(1.0);
#endif
#endif
    vec3 right = vc[TVK_VC_VIEW].xyz;
    right = dot(right, right) > 1e-8 ? normalize(right) : vec3(1.0, 0.0, 0.0);
    float across = (corner.x - 127.5) / 127.0;
    float up = corner.y / 127.5;
    vec3 wp = in_POSITION0.xyz + right * (across * scale) + vec3(0.0, up * scale, 0.0);
    vec4 w1 = vec4(wp, 1.0);
    vec4 clip = vec4(dot(vc[TVK_VC_VIEW_PROJ], w1), dot(vc[TVK_VC_VIEW_PROJ + 1], w1), dot(vc[TVK_VC_VIEW_PROJ + 2], w1),
                     dot(vc[TVK_VC_VIEW_PROJ + 3], w1));
    tvkSetPosition(clip);
    v_UV = vec4(tex.x / 255.0, tex.y / 255.0, 0.0, 0.0);
    v_WORLD = vec4(wp, clip.w);
    v_NORMAL = vec3(0.0, 1.0, 0.0);
    v_TANGENT = right;
    v_MATERIAL = vec4(0.0, 0.0, tex.z / 255.0, tex.w / 255.0);
}
