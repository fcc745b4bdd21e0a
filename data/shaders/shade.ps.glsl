// Deferred shading of the geometry buffer: the scene point behind each pixel is rebuilt from the
// view depth (stage 2) along the eye ray, its albedo and order number (stage 0) pick the
// material's row of the material table (stage 3: diffuse, ambient, rim, specular with power,
// reflection, emissive), its normal comes from stage 1. The key's light bits choose the pass as in
// the forward programs: the ambient pass (ambient light of register 18, emissive, fog), the
// directional pass (also N.L from register 17 with the cascaded shadow of registers 0-2 and
// 10-15), a point or spot light (register 17: position x k, k; colour in 19) with its shadow and
// projection variants. Colours of registers 18 and 19 are scaled by 12.75, the table's lighting
// colours by 1/12.75 (powers by 5).
in vec4 v_RAY;
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s15;
#ifndef KEY
#define KEY 0
#endif
#define HAS(bits) ((KEY & (bits)) == (bits))
#define LIGHT_BITS (TVK_PK_POINT | TVK_PK_DIRECTIONAL)
#if (KEY & TVK_PK_POINT) && (KEY & TVK_PK_DIRECTIONAL)
#define SPOT 1
uniform sampler2D s11;
uniform sampler2D s14;
#elif (KEY & TVK_PK_POINT)
#define POINT 1
uniform samplerCube s11;
uniform samplerCube s14;
#elif (KEY & TVK_PK_DIRECTIONAL)
#define SUN 1
#if TVK_HW_SHADOW
uniform sampler2DShadow s14;
#else
uniform sampler2D s14;
#endif
#endif

vec4 Row(int order, int texel) { return texelFetch(s3, ivec2(texel, order), 0); }

void psMain()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float depth = texelFetch(s2, pixel, 0).r;
    vec4 albedo = texelFetch(s0, pixel, 0);
    vec3 n = normalize(texelFetch(s1, pixel, 0).xyz * 2.0 - 1.0);
    int order = clamp(int(albedo.a * 255.0 + 0.5), 0, 255);
    vec3 eye = pc[TVK_PC_EYE_POSITION].xyz;
    vec3 ray = v_RAY.xyz * (depth / max(v_RAY.w, 1e-5));
    vec4 world = vec4(eye + ray, 1.0);
    vec3 toEye = normalize(-ray);
    vec3 color = vec3(0.0);
    vec3 l = vec3(0.0);
    float amount = 0.0;
    // The table's lighting colours are stored over 12.75 and the registers' light colours times
    // 12.75: their product is the lit colour.
    vec3 lightColor = pc[TVK_PC_LIGHT_COLOR].rgb;
#if defined(SUN)
    l = normalize(pc[TVK_PC_LIGHT].xyz);
    amount = 1.0;
    // As the forward programs: the first split's map position, moved into the first split whose
    // quadrant holds the pixel; read-back depth maps count the coordinates' depth in 1/4096 steps.
    vec3 first = vec3(dot(pc[TVK_PC_LIGHT_MATRIX], world), dot(pc[TVK_PC_LIGHT_MATRIX + 1], world),
                      dot(pc[TVK_PC_LIGHT_MATRIX + 2], world));
    float h = abs(pc[TVK_PC_SHADOW_PCF2].z);
    for (int i = 0; i < TVK_PC_CASCADE_COUNT; ++i) {
        vec4 c = pc[TVK_PC_CASCADES + i];
        vec3 s = (first - pc[TVK_PC_CASCADES].xyz) * c.w + c.xyz;
        vec2 quadrant = vec2((i & 1) != 0 ? 0.75 : 0.25, (i & 2) != 0 ? 0.75 : 0.25);
        if (any(greaterThan(abs(s.xy - quadrant), vec2(0.24)))) continue;
        float lit = 0.0;
        for (int k = 0; k < 4; ++k) {
            vec2 at = s.xy + vec2(k == 1 || k == 3 ? h : -h, k >= 2 ? h : -h);
#if TVK_HW_SHADOW
            lit += texture(s14, vec3(at, s.z));
#else
            lit += s.z * (1.0 / 4096.0) <= texture(s14, at).r ? 1.0 : 0.0;
#endif
        }
        amount = lit * 0.25;
        break;
    }
#elif defined(POINT) || defined(SPOT)
    vec3 toLight = pc[TVK_PC_LIGHT].xyz - world.xyz * pc[TVK_PC_LIGHT].w;
    float d = length(toLight);
    l = toLight / max(d, 1e-5);
    amount = clamp(1.0 - d * d, 0.0, 1.0);
    vec4 proj = vec4(dot(pc[TVK_PC_LIGHT_MATRIX], world), dot(pc[TVK_PC_LIGHT_MATRIX + 1], world),
                     dot(pc[TVK_PC_LIGHT_MATRIX + 2], world), dot(pc[TVK_PC_LIGHT_MATRIX + 3], world));
#if defined(SPOT)
    vec2 uv = proj.xy / max(proj.w, 1e-5);
    amount *= proj.w > 0.0 && all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))) ? 1.0 : 0.0;
    vec2 moments = HAS(TVK_PK_SHADOW) ? texture(s14, uv).rg : vec2(1e9);
    float stored = proj.w * TVK_SHADOW_DISTANCE_SCALE;
    if (HAS(TVK_PK_PROJECTION)) amount *= dot(texture(s11, uv).rgb, vec3(0.3333));
#else
    vec2 moments = HAS(TVK_PK_SHADOW) ? texture(s14, proj.xyz).rg : vec2(1e9);
    float stored = length(proj.xyz) * TVK_SHADOW_DISTANCE_SCALE;
    if (HAS(TVK_PK_PROJECTION)) amount *= dot(texture(s11, proj.xyz).rgb, vec3(0.3333));
#endif
    // The maps hold the distance (spot: the depth along the axis) over 40, as the forward programs.
    if (stored > moments.x + TVK_SHADOW_DISTANCE_BIAS) {
        float variance = max(moments.y - moments.x * moments.x, TVK_SHADOW_MIN_VARIANCE);
        amount *= variance / (variance + (stored - moments.x) * (stored - moments.x));
    }
#endif
    if (HAS(TVK_PK_POINT) || HAS(TVK_PK_DIRECTIONAL)) {
        float diffuse = max(dot(n, l), 0.0) * amount;
        color = albedo.rgb * Row(order, 0).rgb * lightColor * diffuse;
        vec4 specular = Row(order, 3);
        if (HAS(TVK_PK_SPECULAR) && diffuse > 0.0)
            color += specular.rgb * lightColor * pow(max(dot(n, normalize(l + toEye)), 0.0), max(specular.a * 51.0, 1.0)) *
                     amount;
    }
#if !defined(POINT) && !defined(SPOT)
    // The ambient share and the emissive colour come with the whole-view passes only.
    vec3 ambientLight = pc[TVK_PC_AMBIENT_LIGHT].rgb;
    color += albedo.rgb * Row(order, 1).rgb * ambientLight + Row(order, 6).rgb;
#endif
    float fog = pc[TVK_PC_FOG_PARAMS].y * (1.0 - exp(pc[TVK_PC_FOG_PARAMS].x * dot(ray, ray)));
    vec3 fogColor = pc[TVK_PC_FOG_COLOR].rgb;
    if (HAS(TVK_PK_FOG_MAP)) fogColor *= texture(s15, vec2(fog, 0.5)).rgb;
    color = mix(color, fogColor, clamp(fog, 0.0, 1.0));
    oC0 = vec4(color * (0.666 / max(pc[TVK_PC_HDR_COLOR].w, 1e-6)), 1.0);
}
