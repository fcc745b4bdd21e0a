// ShaderRegisters.h: the constant registers and samplers the scene passes and the GLSL programs
// of data/shaders share. The shader-file writer prepends this header to every program (see
// data/shaders/manifest.txt), so the C++ side and the programs read one list of numbers.
//
// The file is both C++ and GLSL: only "#define NAME NUMBER" lines and line comments, and an
// include guard in place of "#pragma once", which GLSL lacks.
#ifndef TVK_RENDER_SHADER_REGISTERS_H
#define TVK_RENDER_SHADER_REGISTERS_H

// ---- Vertex registers (vc[])
// Colour (emissive or pass colour); the two-colour form also fills the next register.
#define TVK_VC_COLOR 0
// Fur shell offset, and the second colour of the two-colour form.
#define TVK_VC_COLOR2 1
// Average lighting: ambient colour, three light colours, three light directions.
#define TVK_VC_AVERAGE_AMBIENT 3
#define TVK_VC_AVERAGE_COLORS 4
#define TVK_VC_AVERAGE_DIRECTIONS 7
// Morph weights of the per-object block.
#define TVK_VC_MORPH 10
// Light vector: (-direction, 0) of the directional light, or (position x k, k) of a point or
// spot light with k = attenuation / range.
#define TVK_VC_LIGHT 12
#define TVK_VC_EYE_POSITION 13
#define TVK_VC_XY_TRANSFORM 14
#define TVK_VC_FOG_PARAMS 15
// Material parameters: parallax x/y, alpha reference (z), order or dissolve (w).
#define TVK_VC_MATERIAL 16
// Shadow or projection matrix, three or four rows from here (17-19 directional, 16-19 lights).
#define TVK_VC_SHADOW_MATRIX 17
#define TVK_VC_LIGHT_MATRIX 16
#define TVK_VC_UV_TRANSFORM 20
#define TVK_VC_VERTEX_LIGHTING 22
#define TVK_VC_VERTEX_TRANSFORM 23
#define TVK_VC_VIEW 24
#define TVK_VC_VIEW_PROJ 28
// The depth rows of the view-projection (depth bias and transparency layers move them).
#define TVK_VC_VIEW_PROJ_DEPTH 30
// World matrix (three rows), or the bone / grass-cluster palette of three rows each.
#define TVK_VC_WORLD 32
#define TVK_VC_REGISTERS_PER_BONE 3
// The bones the palette holds (more are clamped to this many).
#define TVK_VC_MAX_PALETTE_BONES 74
#define TVK_VC_PALETTE_LIMIT 256
#define TVK_VC_CORNERS 224
#define TVK_VC_SWAY 232

// ---- Pixel registers (pc[])
// Light and material colours of the forward passes (0-7): parallax (0), diffuse x light (1),
// ambient (2), rim specular (3), specular with power (4), reflection (6), emissive (7); the
// shade passes read the texture-projection or shadow matrix columns from 0.
#define TVK_PC_PARALLAX 0
#define TVK_PC_DIFFUSE 1
#define TVK_PC_AMBIENT 2
#define TVK_PC_RIM_SPECULAR 3
#define TVK_PC_SPECULAR 4
#define TVK_PC_MIRROR 5
#define TVK_PC_REFLECTION 6
#define TVK_PC_EMISSIVE 7
#define TVK_PC_LIGHT_MATRIX 0
// Screen-position transform (the forward XY transform shares register 7 with the emissive
// colour: the passes that read one never read the other).
#define TVK_PC_XY_TRANSFORM 7
#define TVK_PC_FOG_COLOR 8
#define TVK_PC_HDR_COLOR 9
// One register per shadow cascade: the programs take the first cascade whose distance (w) holds
// the pixel's view depth, and read the directional map at the shadow coordinates' xy times z plus
// the cascade's xy (its place in the atlas).
#define TVK_PC_CASCADES 10
#define TVK_PC_CASCADE_COUNT 4
#define TVK_PC_SHADOW_PCF 14
#define TVK_PC_SHADOW_PCF2 15
#define TVK_PC_EYE_POSITION 16
#define TVK_PC_LIGHT 17
#define TVK_PC_AMBIENT_LIGHT 18
#define TVK_PC_LIGHT_COLOR 19
#define TVK_PC_FOG_PARAMS 20
#define TVK_PC_DEPTH_DECODE 21

// ---- What the programs write and read besides the registers
// The deferred pass writes oC0 the view depth (R32F), oC1 the albedo with the material's order
// number / 255 in alpha, oC2 the world normal mapped to 0..1 with the ambient-map occlusion in
// alpha; the shade passes read them on samplers 2, 0 and 1. Point and spot shadow maps hold the
// distance to the light in units of its range (vertex register 12: position x k, k) and its
// square; the directional map holds the depth of the shadow coordinates (vertex registers 17-19).
// A light map holds an object's light divided by its range, so that light up to that many times a
// light's colour fits the map's bytes; its coordinates (the fur stream's) run from 0 to
// TVK_LIGHT_MAP_COORDS across the map.
#define TVK_LIGHT_MAP_RANGE 5
#define TVK_LIGHT_MAP_COORDS 16384

// ---- Samplers (s0..s15)
#define TVK_S_LAYER 0
#define TVK_S_HEIGHT 1
#define TVK_S_LIGHT_MAP 2
#define TVK_S_AMBIENT_MAP 2
#define TVK_S_DIFFUSE 3
#define TVK_S_TARGET_HOLES 6
#define TVK_S_NORMAL_MAP 7
#define TVK_S_PROJECTION 11
// The noise that dissolves a dying animal shares the projection's sampler.
#define TVK_S_DISSOLVE 11
#define TVK_S_REFLECTION 12
#define TVK_S_ENVIRONMENT 13
#define TVK_S_SHADOW 14
#define TVK_S_FOG_MAP 15

#endif
