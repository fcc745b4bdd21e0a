// ShaderKeys.h: the bits of the shader keys the scene passes form, shared with the GLSL programs
// and the shader manifest (which enumerates the keys from these names). A key carries its
// family's code in bits 16-18, stripped by the family's index rule (render/ShaderIndex.h), so
// that one key cache can serve all families.
//
// Both C++ and GLSL: "#define NAME NUMBER" lines and line comments only (see ShaderRegisters.h).
#ifndef TVK_RENDER_SHADER_KEYS_H
#define TVK_RENDER_SHADER_KEYS_H

// ---- Family codes
#define TVK_KEY_SHADOW 0x10000
#define TVK_KEY_ZPASS 0x20000
#define TVK_KEY_DEFER 0x30000
#define TVK_KEY_SHADE 0x40000
#define TVK_KEY_PHONG 0x50000
#define TVK_KEY_TREES 0x60000
#define TVK_KEY_GRASS 0x70000
// The light-map family's code lies above the others' (bit 19); its keys take the forward masks'
// option and light bits and the light variants below.
#define TVK_KEY_LMAP 0x80000

// ---- Forward material masks (vertex / pixel). Bits 0x80 / 0x100 (vertex) and 0x20 / 0x40
// (pixel) are set in every material's forward masks and select the light a pass adds: none the
// ambient pass, the first the directional light, the second a point light, both a spot light.
#define TVK_VK_ALPHA_TEST 0x8
#define TVK_VK_LAYER 0x8
#define TVK_VK_PARALLAX 0x10
#define TVK_VK_SPECULAR 0x20
#define TVK_VK_AMBIENT_MAP 0x20
#define TVK_VK_REFLECTION 0x40
#define TVK_VK_DIRECTIONAL 0x80
#define TVK_VK_POINT 0x100
#define TVK_PK_ALPHA_TEST 0x1
#define TVK_PK_LAYER 0x1
#define TVK_PK_PARALLAX 0x2
#define TVK_PK_SPECULAR 0x4
#define TVK_PK_AMBIENT_MAP 0x4
#define TVK_PK_RIM_SPECULAR 0x8
#define TVK_PK_REFLECTION 0x10
#define TVK_PK_NORMAL_MAP 0x20
#define TVK_PK_DIRECTIONAL 0x20
#define TVK_PK_POINT 0x40
// Deferred pass: the dissolve of a dying animal.
#define TVK_PK_DISSOLVE_DEFER 0x100
// Deferred pass: a target part's hole texture (stage 6) darkens its albedo.
#define TVK_PK_TARGET_HOLES 0x8
// Depth pass: the dissolve variant.
#define TVK_VK_DISSOLVE 0x8
#define TVK_PK_DISSOLVE 0x2

// ---- Pass masks ANDed with a material's masks (Phong, then Layer)
#define TVK_MASK_AMBIENT_VS 0x50050
#define TVK_MASK_AMBIENT_PS 0x50012
#define TVK_MASK_DIRECTIONAL_VS 0x500F0
#define TVK_MASK_DIRECTIONAL_PS 0x5003E
#define TVK_MASK_POINT_VS 0x50130
#define TVK_MASK_POINT_PS 0x50046
#define TVK_MASK_SPOT_VS 0x501B0
#define TVK_MASK_SPOT_PS 0x50066
#define TVK_MASK_ZPASS_VS 0x20008
#define TVK_MASK_ZPASS_PS 0x20001
#define TVK_MASK_DEFER_PHONG_VS 0x300B0
#define TVK_MASK_DEFER_PHONG_PS 0x3002E
#define TVK_MASK_DEFER_LAYER_VS 0x300B8
#define TVK_MASK_DEFER_LAYER_PS 0x30027

// ---- Light variants (forward light passes and the shade light passes)
#define TVK_VK_SHADOW 0x200
#define TVK_VK_PROJECTION 0x400
#define TVK_VK_FOG_MAP 0x800
#define TVK_PK_SHADOW 0x80
#define TVK_PK_PROJECTION 0x100
#define TVK_PK_FOG_MAP 0x200
// Simple keys of passes with a fog-map variant.
#define TVK_SIMPLE_VK_FOG_MAP 0x8
#define TVK_SIMPLE_PK_FOG_MAP 0x1

// ---- Shade family (deferred lighting of the geometry buffer)
#define TVK_SHADE_AMBIENT_VS 0x40040
#define TVK_SHADE_AMBIENT_PS 0x40010
#define TVK_SHADE_DIRECTIONAL_VS 0x400E0
#define TVK_SHADE_DIRECTIONAL_PS 0x4003C
#define TVK_SHADE_POINT_VS 0x40120
#define TVK_SHADE_POINT_PS 0x40044
#define TVK_SHADE_SPOT_VS 0x401A0
#define TVK_SHADE_SPOT_PS 0x40064
// The plain variants of mirror views and develop render.
#define TVK_SHADE_AMBIENT_PLAIN_VS 0x40000
#define TVK_SHADE_AMBIENT_PLAIN_PS 0x40000
#define TVK_SHADE_DIRECTIONAL_PLAIN_VS 0x40080
#define TVK_SHADE_DIRECTIONAL_PLAIN_PS 0x40020
#define TVK_SHADE_POINT_PLAIN_VS 0x40100
#define TVK_SHADE_POINT_PLAIN_PS 0x40040
#define TVK_SHADE_SPOT_PLAIN_VS 0x40180
#define TVK_SHADE_SPOT_PLAIN_PS 0x40060

// ---- Trees and Grass (forward)
#define TVK_TG_DIRECTIONAL_VS 0x80
#define TVK_TG_DIRECTIONAL_PS 0x20
#define TVK_TG_LIGHT_VS 0x100
#define TVK_TG_LIGHT_PS 0x40

// ---- Shadow family: vertex keys (draw type added) and pixel keys, by the kind of map: the
// directional atlas (no kind bit) stores depth; a point light's cube the distance to the light and
// a spot light's map the depth along its axis, both over 40 and with their square, for the filtered
// compare of the high set. The fade bit dissolves a dying animal's shadow.
#define TVK_SHADOW_VK_ALPHA_TEST 0x8
#define TVK_SHADOW_VK_POINT 0x10
#define TVK_SHADOW_VK_SPOT 0x20
#define TVK_SHADOW_PK_ALPHA_TEST 0x1
#define TVK_SHADOW_PK_FADE 0x2
#define TVK_SHADOW_PK_POINT 0x4
#define TVK_SHADOW_PK_SPOT 0x8
// The scale of the point and spot maps' distances, and the compare's allowances in those units: a
// surface lies in its own shadow only when it is 5 cm behind the stored distance, and the spread
// of the filtered distances is at least 4 cm (less lets a lit face alias into stripes).
#define TVK_SHADOW_DISTANCE_SCALE 0.025
#define TVK_SHADOW_DISTANCE_BIAS 0.00125
#define TVK_SHADOW_MIN_VARIANCE 0.000001

// ---- Simple entries the scene passes select
#define TVK_SIMPLE_STENCIL_VS 33
#define TVK_SIMPLE_STENCIL_PS 17
// Particle passes: blended quads, the alpha mask and the refracting quads; the soft pixel forms
// fade the quads against the scene's depth.
#define TVK_SIMPLE_PARTICLE_VS 56
#define TVK_SIMPLE_PARTICLE_MASK_VS 57
#define TVK_SIMPLE_PARTICLE_REFRACT_VS 58
#define TVK_SIMPLE_PARTICLE_PS 37
#define TVK_SIMPLE_PARTICLE_SOFT_PS 38
#define TVK_SIMPLE_PARTICLE_MASK_PS 39
#define TVK_SIMPLE_PARTICLE_REFRACT_PS 40
#define TVK_SIMPLE_PARTICLE_REFRACT_SOFT_PS 41
// Coronas: the occlusion test quad (the plain colour programs) and the textured sprite.
#define TVK_SIMPLE_CORONA_TEST 0
#define TVK_SIMPLE_CORONA_SPRITE 1
// The special passes' bases (render/scene/SpecialPassKeys.h adds the variants).
#define TVK_SIMPLE_ENVIRONMENT_VS 32
#define TVK_SIMPLE_ENVIRONMENT_PS 16
#define TVK_SIMPLE_MIRROR_VS 34
#define TVK_SIMPLE_MIRROR_PS 18
#define TVK_SIMPLE_REFRACTION_VS 42
#define TVK_SIMPLE_REFRACTION_PS 26
#define TVK_SIMPLE_GLOW_OUTLINE_VS 50
#define TVK_SIMPLE_GLOW_OUTLINE_PS 34
#define TVK_SIMPLE_XRAY_VS 52
#define TVK_SIMPLE_XRAY_PS 35
// Fur shells of the ambient pass: the vertex entry adds the draw type's layout (0 rigid, 1 rigid
// morphed, 2 skinned, 3 skinned morphed) and either entry its Simple fog-map bit.
#define TVK_SIMPLE_FUR_VS 0x50
#define TVK_SIMPLE_FUR_PS 0x2A
// ... and a dying animal's shells, which drop out against the dissolve noise.
#define TVK_SIMPLE_FUR_DISSOLVE_VS 0x60
#define TVK_SIMPLE_FUR_DISSOLVE_PS 0x2C

#endif
