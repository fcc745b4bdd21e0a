// Primitives.h: the shapes tvk-mesh builds meshes and physics parts from, as vertices (position,
// normal, tangent, texture coordinate) and triangles, centred on their origin and then placed.
//
//   box SX SY SZ                     a box of those full sizes, each face mapped 0..1
//   plane SX SZ NX NZ                a plane in xz facing up, of NX x NZ quads, mapped 0..1 over it
//   sphere R SEGMENTS RINGS          a sphere facing out ("inward" after it: facing in)
//   capsule R H SEGMENTS             a capsule along y, H tall overall
//   cylinder R H SEGMENTS            a closed cylinder along y, H tall
//
// Triangles wind so that (B - A) x (C - A) faces the way the surface does (out of a solid).
#pragma once

#include <string>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

namespace mesh {

struct Vertex {
    VECTOR3 position;
    VECTOR3 normal;
    VECTOR3 tangent;
    float u = 0.0f, v = 0.0f;
};

struct Shape {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
};

struct Primitive {
    std::string kind;
    std::vector<float> args;
    bool inward = false;
    VECTOR3 at{0.0f, 0.0f, 0.0f};
    VECTOR3 turn{0.0f, 0.0f, 0.0f};  // yaw, pitch, roll in degrees
};

// The shape of the primitive, placed by its "at" and "turn"; false with a message when its
// arguments are wrong or it would need more than 65,535 vertices.
bool BuildShape(const Primitive& primitive, Shape& out, std::string& error);

// The placement of a primitive: rotation by the turn, then the translation.
MATRIX4 Placement(const Primitive& primitive);

// Recomputes tangents from the texture coordinates (per-vertex sums of the triangles' tangents,
// made orthogonal to the normals).
void ComputeTangents(Shape& shape);

// Appends b to a.
void Append(Shape& a, const Shape& b);

}  // namespace mesh
