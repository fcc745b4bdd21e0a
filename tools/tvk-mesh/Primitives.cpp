/*
 * Turns a primitive's kind and numbers into a placed triangle mesh. BuildShape checks the
 * arguments, lets one generator fill an empty shape around the origin, then flips it if asked,
 * computes tangents and moves it into place. Sphere, Capsule and the side of Cylinder only
 * describe a profile, which Revolve sweeps around y. The generators check nothing themselves: they
 * rely on BuildShape's limits, above all for the 16-bit indices.
 */
#include "Primitives.h"

#include <cmath>

#include "foundation/math/Transform.h"

namespace mesh {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kMaxVertices = 65535;
// At this limit a capsule has 130 rings of 257 vertices, 33,410 in all, so only planes and spheres
// need a vertex check. The message in Counts spells the number out and must change with it.
constexpr int kMaxSegments = 256;

// Returns the new vertex's index, which would wrap once it no longer fits 16 bits. The tangent is
// left for ComputeTangents.
uint16_t Add(Shape& shape, const VECTOR3& p, const VECTOR3& n, float u, float v)
{
    Vertex vertex;
    vertex.position = p;
    vertex.normal = n;
    vertex.u = u;
    vertex.v = v;
    shape.vertices.push_back(vertex);
    return uint16_t(shape.vertices.size() - 1);
}

// A quad a-b-c-d (counter-clockwise seen from where its normal points).
void Quad(Shape& shape, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    for (uint16_t i : {a, b, c, a, c, d}) shape.indices.push_back(i);
}

// Faces share no vertices, since a corner needs another normal and texture coordinate on each
// face: 24 vertices, 36 indices. For size 2 4 6, h is (1, 2, 3) and the +x face starts at (1, -2,
// -3).
void Box(Shape& shape, const VECTOR3& size)
{
    const VECTOR3 h = size * 0.5f;
    struct Face {
        VECTOR3 n, a, b;
    };
    // a x b = n, so corners (-a-b, +a-b, +a+b, -a+b) wind towards n.
    const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const Face& f : faces) {
        const VECTOR3 centre = f.n.MulComponents(h), a = f.a.MulComponents(h), b = f.b.MulComponents(h);
        const uint16_t i0 = Add(shape, centre - a - b, f.n, 0, 1);
        const uint16_t i1 = Add(shape, centre + a - b, f.n, 1, 1);
        const uint16_t i2 = Add(shape, centre + a + b, f.n, 1, 0);
        const uint16_t i3 = Add(shape, centre - a + b, f.n, 0, 0);
        Quad(shape, i0, i1, i2, i3);
    }
}

void Plane(Shape& shape, float sx, float sz, int nx, int nz)
{
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float u = float(i) / float(nx), v = float(j) / float(nz);
            Add(shape, VECTOR3((u - 0.5f) * sx, 0.0f, (v - 0.5f) * sz), VECTOR3(0, 1, 0), u, v);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            // Counts from vertex 0, so Plane needs an empty shape, where Revolve and Disc add an
            // offset. With nx = 2 and nz = 1, the quad at i = 1, j = 0 is 1, 4, 5, 2.
            const auto at = [&](int x, int z) { return uint16_t(z * (nx + 1) + x); };
            // Steps along z before x, because z cross x is +y; the other order would face the
            // plane down.
            Quad(shape, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        }
}

// A surface of revolution about y: rings of (radius, height) pairs from bottom to top.
void Revolve(Shape& shape, const std::vector<std::pair<float, float>>& profile, const std::vector<VECTOR3>& normals,
             int segments)
{
    // Needs one normal per ring, with x pointing away from the axis and y up, and at least two
    // rings, as v divides by rings - 1.
    const uint16_t first = uint16_t(shape.vertices.size());
    const int rings = int(profile.size());
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            // Runs to s = segments inclusive: the last vertex repeats the first position but has u
            // = 1 instead of 0, so the texture does not run backwards across the seam.
            const float angle = 2.0f * kPi * float(s) / float(segments);
            const float c = std::cos(angle), sn = std::sin(angle);
            const VECTOR3 n = normals[size_t(r)];
            Add(shape, VECTOR3(profile[size_t(r)].first * c, profile[size_t(r)].second, profile[size_t(r)].first * sn),
                VECTOR3(n.x * c, n.y, n.x * sn), float(s) / float(segments), 1.0f - float(r) / float(rings - 1));
        }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto at = [&](int ring, int seg) { return uint16_t(first + ring * (segments + 1) + seg); };
            Quad(shape, at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
        }
}

void Sphere(Shape& shape, float radius, int segments, int rings)
{
    std::vector<std::pair<float, float>> profile;
    std::vector<VECTOR3> normals;
    for (int r = 0; r <= rings; ++r) {
        // Goes from -90 to +90 degrees, so rings = 2 gives three profile rings. The poles are full
        // rings of almost no radius, which is why BuildShape counts (segments + 1) * (rings + 1)
        // vertices.
        const float polar = kPi * float(r) / float(rings) - kPi * 0.5f;
        profile.emplace_back(radius * std::cos(polar), radius * std::sin(polar));
        normals.emplace_back(std::cos(polar), std::sin(polar), 0.0f);
    }
    Revolve(shape, profile, normals, segments);
}

void Capsule(Shape& shape, float radius, float height, int segments)
{
    // Gives each cap about the same angular step as the circumference: 16 segments make 4 steps
    // per quarter turn, and small counts still get 2.
    const int cap = segments / 4 > 2 ? segments / 4 : 2;
    // Height of the cap centres above and below the origin: R = 0.5 and H = 2 give 0.5, with the
    // poles at -1 and +1.
    const float half = height * 0.5f - radius;
    std::vector<std::pair<float, float>> profile;
    std::vector<VECTOR3> normals;
    for (int r = 0; r <= cap; ++r) {
        const float polar = kPi * 0.5f * float(r) / float(cap) - kPi * 0.5f;
        profile.emplace_back(radius * std::cos(polar), -half + radius * std::sin(polar));
        normals.emplace_back(std::cos(polar), std::sin(polar), 0.0f);
    }
    // The equator appears twice, ending the lower cap at -half and starting the upper one at
    // +half; Revolve joins the two rings into the straight wall.
    for (int r = 0; r <= cap; ++r) {
        const float polar = kPi * 0.5f * float(r) / float(cap);
        profile.emplace_back(radius * std::cos(polar), half + radius * std::sin(polar));
        normals.emplace_back(std::cos(polar), std::sin(polar), 0.0f);
    }
    Revolve(shape, profile, normals, segments);
}

void Disc(Shape& shape, float radius, float y, bool up, int segments)
{
    const VECTOR3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const uint16_t centre = Add(shape, VECTOR3(0.0f, y, 0.0f), n, 0.5f, 0.5f);
    const uint16_t first = uint16_t(shape.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float angle = 2.0f * kPi * float(s) / float(segments);
        Add(shape, VECTOR3(radius * std::cos(angle), y, radius * std::sin(angle)), n, 0.5f + 0.5f * std::cos(angle),
            0.5f + 0.5f * std::sin(angle));
    }
    for (int s = 0; s < segments; ++s) {
        const uint16_t a = uint16_t(first + s), b = uint16_t(first + s + 1);
        // The angle grows from x towards z, so centre, b, a faces up and centre, a, b faces down.
        const uint16_t triangle[3] = {centre, up ? b : a, up ? a : b};
        shape.indices.insert(shape.indices.end(), triangle, triangle + 3);
    }
}

void Cylinder(Shape& shape, float radius, float height, int segments)
{
    const float h = height * 0.5f;
    // Both rings have purely radial normals, and the discs bring their own rim vertices, which
    // keeps the edges sharp.
    Revolve(shape, {{radius, -h}, {radius, h}}, {VECTOR3(1, 0, 0), VECTOR3(1, 0, 0)}, segments);
    Disc(shape, radius, h, true, segments);
    Disc(shape, radius, -h, false, segments);
}

// Expects the sizes first, then the counts. The test !(v > 0) also refuses NaN, and a positive
// whole count is at least 1, so Plane never divides by zero.
bool Counts(const Primitive& p, size_t floats, size_t whole, std::string& error)
{
    if (p.args.size() != floats + whole) return error = p.kind + ": wrong number of values", false;
    for (float v : p.args)
        if (!(v > 0.0f)) return error = p.kind + ": sizes and counts are positive", false;
    for (size_t i = floats; i < p.args.size(); ++i)
        if (p.args[i] != std::floor(p.args[i]) || p.args[i] > float(kMaxSegments))
            return error = p.kind + ": counts are whole numbers up to 256", false;
    return true;
}

}  // namespace

MATRIX4 Placement(const Primitive& primitive)
{
    constexpr float kDegrees = kPi / 180.0f;
    MATRIX4 m;
    // The turn is stored as yaw, pitch, roll but passed as pitch, yaw, roll: a turn of (90, 0, 0)
    // becomes (0, 1.5708, 0).
    m.SetRotation(VECTOR3(primitive.turn.y * kDegrees, primitive.turn.x * kDegrees, primitive.turn.z * kDegrees));
    m.SetTranslation(primitive.at);
    return m;
}

void ComputeTangents(Shape& shape)
{
    std::vector<VECTOR3> sums(shape.vertices.size(), VECTOR3(0.0f));
    for (size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        const Vertex& a = shape.vertices[shape.indices[t]];
        const Vertex& b = shape.vertices[shape.indices[t + 1]];
        const Vertex& c = shape.vertices[shape.indices[t + 2]];
        const VECTOR3 e1 = b.position - a.position, e2 = c.position - a.position;
        const float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = c.u - a.u, dv2 = c.v - a.v;
        const float det = du1 * dv2 - du2 * dv1;
        // The triangle covers no area in the texture, so it has no u direction and the division
        // below would blow up.
        if (std::fabs(det) < 1e-12f) continue;
        // Solves the two edges for the direction in which u grows along the surface.
        const VECTOR3 tangent = (e1 * dv2 - e2 * dv1) * (1.0f / det);
        for (size_t k = 0; k < 3; ++k) sums[shape.indices[t + k]] += tangent;
    }
    for (size_t i = 0; i < shape.vertices.size(); ++i) {
        Vertex& v = shape.vertices[i];
        VECTOR3 t = sums[i] - v.normal * mtDot(v.normal, sums[i]);
        // The sum is empty, cancelled out or lay along the normal. The fallback axis changes when
        // the normal is near y, as the cross product of parallel vectors is zero and cannot be
        // normalised.
        if (mtLengthSq(t) < 1e-12f) {
            // No texture direction here: any direction across the normal.
            t = CrossProduct(v.normal, std::fabs(v.normal.y) < 0.9f ? VECTOR3(0, 1, 0) : VECTOR3(1, 0, 0));
        }
        v.tangent = Normalize(t);
    }
}

void Append(Shape& a, const Shape& b)
{
    // Taken before the insert, so b's indices shift past a's old vertices: after a 24-vertex box,
    // index 0 becomes 24. Both shapes together must stay within 16-bit indices.
    const uint16_t base = uint16_t(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint16_t i : b.indices) a.indices.push_back(uint16_t(base + i));
}

bool BuildShape(const Primitive& p, Shape& out, std::string& error)
{
    // The output is reset even when the call then fails, so a caller loses what it held.
    out = Shape();
    const std::vector<float>& a = p.args;
    if (p.kind == "box") {
        if (!Counts(p, 3, 0, error)) return false;
        Box(out, VECTOR3(a[0], a[1], a[2]));
    } else if (p.kind == "plane") {
        if (!Counts(p, 2, 2, error)) return false;
        // For example, 254 x 255 quads need 65,280 vertices and pass, while 255 x 255 need 65,536
        // and are refused.
        if ((a[2] + 1) * (a[3] + 1) > float(kMaxVertices)) return error = "plane: more than 65,535 vertices", false;
        Plane(out, a[0], a[1], int(a[2]), int(a[3]));
    } else if (p.kind == "sphere") {
        if (!Counts(p, 1, 2, error)) return false;
        if ((a[1] + 1) * (a[2] + 1) > float(kMaxVertices)) return error = "sphere: more than 65,535 vertices", false;
        if (a[1] < 3 || a[2] < 2) return error = "sphere: at least 3 segments and 2 rings", false;
        Sphere(out, a[0], int(a[1]), int(a[2]));
    } else if (p.kind == "capsule") {
        if (!Counts(p, 2, 1, error)) return false;
        // A smaller height would make half negative in Capsule and push the caps through each
        // other; exactly 2R is allowed and gives a sphere.
        if (a[1] < 2.0f * a[0]) return error = "capsule: shorter than its caps", false;
        if (a[2] < 3) return error = "capsule: at least 3 segments", false;
        Capsule(out, a[0], a[1], int(a[2]));
    } else if (p.kind == "cylinder") {
        if (!Counts(p, 2, 1, error)) return false;
        if (a[2] < 3) return error = "cylinder: at least 3 segments", false;
        Cylinder(out, a[0], a[1], int(a[2]));
    } else {
        return error = "unknown primitive \"" + p.kind + "\"", false;
    }
    if (p.inward) {
        if (p.kind != "sphere") return error = "only spheres face inward", false;
        // Swapping two corners reverses each triangle's winding, and the normals are negated to
        // agree with it.
        for (size_t t = 0; t + 2 < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);
        for (Vertex& v : out.vertices) v.normal = v.normal * -1.0f;
    }
    ComputeTangents(out);
    const MATRIX4 place = Placement(p);
    // Tangents were computed from the unplaced positions, so they have to be turned here together
    // with the normals.
    for (Vertex& v : out.vertices) {
        mtTransform(place, v.position, v.position);
        mtTransform3(place, v.normal, v.normal);
        mtTransform3(place, v.tangent, v.tangent);
    }
    return true;
}

}  // namespace mesh
