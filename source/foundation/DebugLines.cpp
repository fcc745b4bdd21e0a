/*
 * Keeps a shared pool of debug lines that fade with age and hands them to the installed
 * DebugDrawSeam. The shape functions break crosses, circles, boxes and plane sets into calls of
 * DBGLine, which refreshes an identical line or appends a new one, using hash buckets to find
 * duplicates. DBGLineUpdate ages the lines and rewrites their alpha; DBGLineRender draws them in
 * batches. Vertices, records and bucket entries share one line index, so adding and removing must
 * change all three together. A type mask and two trap ids decide which new lines are accepted.
 */
#include "foundation/DebugLines.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/DebugDraw.h"

namespace {

constexpr int32_t kGrowLines = 1024;
// Must stay a power of two: BucketOf masks with this value less one.
constexpr uint32_t kBucketCount = 1024;
constexpr uint32_t kBatchLines = 8192;
constexpr float kCoordinateLimit = 1e8f;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Bit 8 alone is set, so only types with type % 32 == 8 are accepted at first.
constexpr uint32_t kInitialMask = 0x100;

// Per-line data kept beside the vertices. The key holds the original endpoints and colours bit for
// bit, because the alpha in the vertices changes as the line fades.
struct LineRecord {
    int32_t bucket;
    uint32_t key[8];
    float remaining;
    // Alpha lost per unit of time: the starting alpha divided by the lifetime.
    float startRate, endRate;
    float startAlpha, endAlpha;
};

// A bucket: a list of line indices, grown by 4 and shrunk by 4 once 8 slots are free.
struct Bucket {
    uint32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Add(uint32_t index)
    {
        if (count == capacity) Resize(capacity + 4);
        items[count++] = index;
    }
    void RemoveAt(int32_t at)
    {
        // Order within a bucket carries no meaning, so the last entry fills the gap.
        items[at] = items[--count];
        // Shrinking leaves at least 4 slots free, so an add right after it needs no new
        // allocation. With 12 slots and 4 entries left, the capacity becomes 8; it never drops
        // from 4 to 0.
        if (capacity - count >= 8) Resize(capacity - 4);
    }
    int32_t Find(uint32_t index) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (items[i] == index) return i;
        return -1;
    }
    void Resize(int32_t newCapacity)
    {
        uint32_t* grown = static_cast<uint32_t*>(std::malloc(size_t(newCapacity) * sizeof(uint32_t)));
        if (count) std::memcpy(grown, items, size_t(count) * sizeof(uint32_t));
        std::free(items);
        items = grown;
        capacity = newCapacity;
    }
    void Free()
    {
        std::free(items);
        *this = Bucket();
    }
};

// Line i owns records[i] and vertices[2 * i] and [2 * i + 1]; indices 0 to count - 1 are in use
// without gaps. The buckets exist only once a line has been accepted.
struct Pool {
    uint32_t typeMask = kInitialMask;
    uint32_t trapId = kNone;
    uint32_t trappedId = kNone;
    // False only while both trap ids are set and differ; the two setters recompute it.
    bool allowed = true;
    int32_t count = 0;
    int32_t capacity = 0;
    P3C_VERTEX* vertices = nullptr;
    LineRecord* records = nullptr;
    Bucket* buckets = nullptr;
};

Pool g_pool;
// Lines come from any thread (scripts run on the loading task too, and a world reset on the
// destruction task clears them) while the main thread draws and ages them. The shapes add their
// lines through DBGLine, so the lock is recursive.
std::recursive_mutex g_pool_lock;

// Types wrap at 32, so type 33 shares bit 1 with type 1.
bool TypeEnabled(uint32_t type) { return (g_pool.typeMask >> (type % 32)) & 1u; }

bool OutOfRange(const VECTOR3& p)
{
    // Written so that NaN coordinates are refused too.
    return !(p.x >= -kCoordinateLimit && p.x <= kCoordinateLimit && p.y >= -kCoordinateLimit &&
             p.y <= kCoordinateLimit && p.z >= -kCoordinateLimit && p.z <= kCoordinateLimit);
}

// Copies the exact bit pattern, so the key comparison is bitwise: 0.0 and -0.0 count as different
// coordinates.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Mixes all eight key words and masks the result to 0..1023. Equal keys land in the same bucket,
// so DBGLine has to search only one list.
uint32_t BucketOf(const uint32_t key[8])
{
    uint32_t h = key[0];
    for (int i = 1; i < 8; ++i) h = (h + key[i]) ^ (h << 19) ^ (h >> 13);
    return (h + ((h >> 22) & (h >> 11))) & (kBucketCount - 1);
}

// floor(remaining x rate) as an alpha byte; a line of lifetime 0 (infinite rate) or a rate of NaN
// gives 0 rather than an out-of-range conversion.
uint32_t AlphaByte(float remaining, float rate)
{
    // Alpha 200 over a lifetime of 4 gives a rate of 50, so with 1.5 remaining the alpha is 75.
    const float a = std::floor(remaining * rate);
    if (!(a > 0.0f)) return 0;
    // The cap keeps larger products within the byte that DBGLineUpdate shifts into the top of the
    // colour.
    return a >= 255.0f ? 255u : uint32_t(a);
}

// The sine of k steps of 1/1024 turn, as the engine's 1024-step sine table holds it (the argument
// formed in float, the sine taken in double; the cosine is the entry a quarter turn ahead).
float TableSin(uint32_t k)
{
    const float step = 2.0f * 3.14159265358979f / 1024.0f;
    return float(std::sin(double(float(k) * step)));
}

// Adds room for 1024 more lines. Both arrays move, so pointers and references into them taken
// earlier are no longer valid.
void Grow()
{
    const int32_t capacity = g_pool.capacity + kGrowLines;
    auto* vertices = static_cast<P3C_VERTEX*>(std::malloc(size_t(capacity) * 2 * sizeof(P3C_VERTEX)));
    auto* records = static_cast<LineRecord*>(std::malloc(size_t(capacity) * sizeof(LineRecord)));
    if (g_pool.count) {
        std::memcpy(vertices, g_pool.vertices, size_t(g_pool.count) * 2 * sizeof(P3C_VERTEX));
        std::memcpy(records, g_pool.records, size_t(g_pool.count) * sizeof(LineRecord));
    }
    std::free(g_pool.vertices);
    std::free(g_pool.records);
    g_pool.vertices = vertices;
    g_pool.records = records;
    g_pool.capacity = capacity;
}

// Removes line i by moving the last line into its slot.
void RemoveLine(int32_t i)
{
    Pool& p = g_pool;
    // The line must leave its bucket while its record still names that bucket; the copy below
    // overwrites the record.
    Bucket& own = p.buckets[p.records[i].bucket];
    own.RemoveAt(own.Find(uint32_t(i)));
    const int32_t last = --p.count;
    if (i == last) return;
    Bucket& moved = p.buckets[p.records[last].bucket];
    moved.items[moved.Find(uint32_t(last))] = uint32_t(i);
    p.records[i] = p.records[last];
    p.vertices[2 * i] = p.vertices[2 * last];
    p.vertices[2 * i + 1] = p.vertices[2 * last + 1];
}

}  // namespace

// Adds a line, or restarts the lifetime of one with the same endpoints and colours. The type only
// filters and is not part of the key, so the same line sent under another enabled type refreshes
// the existing one.
void DBGLine(const VECTOR3& start, const VECTOR3& end, uint32_t startColor, uint32_t endColor, float lifetime,
             uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    Pool& p = g_pool;
    if (!p.allowed || !TypeEnabled(type)) return;
    if (OutOfRange(start) || OutOfRange(end)) return;
    if (!p.buckets) p.buckets = new Bucket[kBucketCount];

    const uint32_t key[8] = {Bits(start.x), Bits(start.y), Bits(start.z), startColor,
                             Bits(end.x),   Bits(end.y),   Bits(end.z),   endColor};
    const uint32_t bucket = BucketOf(key);
    const float reciprocal = 1.0f / lifetime;
    Bucket& list = p.buckets[bucket];
    for (int32_t i = 0; i < list.count; ++i) {
        LineRecord& r = p.records[list.items[i]];
        if (std::memcmp(r.key, key, sizeof key) != 0) continue;
        // The faded vertex colours stay as they are here; the next DBGLineUpdate computes them
        // from the new lifetime and rates.
        r.remaining = lifetime;
        r.startRate = reciprocal * r.startAlpha;
        r.endRate = reciprocal * r.endAlpha;
        return;
    }

    // Growth comes before the record reference below is taken, because it moves the arrays.
    if (p.count == p.capacity) Grow();
    const int32_t n = p.count;
    p.vertices[2 * n] = P3C_VERTEX{start.x, start.y, start.z, startColor};
    p.vertices[2 * n + 1] = P3C_VERTEX{end.x, end.y, end.z, endColor};
    LineRecord& r = p.records[n];
    // RemoveLine uses this to reach the right list without hashing the key again.
    r.bucket = int32_t(bucket);
    std::memcpy(r.key, key, sizeof key);
    r.remaining = lifetime;
    r.startAlpha = float(startColor >> 24);
    r.endAlpha = float(endColor >> 24);
    r.startRate = reciprocal * r.startAlpha;
    r.endRate = reciprocal * r.endAlpha;
    ++p.count;
    list.Add(uint32_t(n));
}

// Three lines through the centre, each 2 * size long. The lock is held across all of them, so no
// other thread draws or clears a half-added shape.
void DBGCross(const VECTOR3& c, float size, uint32_t color, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    const VECTOR3 axes[3] = {VECTOR3_XAxis, VECTOR3_YAxis, VECTOR3_ZAxis};
    for (const VECTOR3& axis : axes) DBGLine(c - axis * size, c + axis * size, color, color, lifetime, type);
}

// Six arms instead of three lines, since each must start at the centre to run from centreColor to
// endColor.
void DBGCross(const VECTOR3& c, float size, uint32_t centreColor, uint32_t endColor, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    const VECTOR3 axes[3] = {VECTOR3_XAxis, VECTOR3_YAxis, VECTOR3_ZAxis};
    for (const VECTOR3& axis : axes) {
        DBGLine(c, c + axis * size, centreColor, endColor, lifetime, type);
        DBGLine(c, c - axis * size, centreColor, endColor, lifetime, type);
    }
}

void DBGQCross(const VECTOR3& c, float s, uint32_t color, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    // Four diagonals are enough, as each line runs from c - v to c + v and so covers two opposite
    // corners of the cube.
    const VECTOR3 d[4] = {VECTOR3(s, s, s), VECTOR3(-s, s, s), VECTOR3(-s, -s, s), VECTOR3(s, -s, s)};
    for (const VECTOR3& v : d) DBGLine(c - v, c + v, color, color, lifetime, type);
}

void DBGQCross(const VECTOR3& c, float s, uint32_t centreColor, uint32_t endColor, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    // All eight corners are listed because each arm starts at the centre with its own colour.
    const VECTOR3 d[8] = {VECTOR3(-s, -s, -s), VECTOR3(s, s, s),   VECTOR3(s, -s, -s), VECTOR3(-s, s, s),
                          VECTOR3(s, s, -s),   VECTOR3(-s, -s, s), VECTOR3(-s, s, -s), VECTOR3(s, -s, s)};
    for (const VECTOR3& v : d) DBGLine(c, c + v, centreColor, endColor, lifetime, type);
}

void DBGCircle(const VECTOR3& centre, float radius, const VECTOR3& normal, int32_t segments, uint32_t color,
               float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type) || segments <= 0) return;
    // Perpendicular to the normal and level in y: the products normal.x * normal.z cancel in the
    // dot product.
    VECTOR3 u(normal.z, 0.0f, -normal.x);
    VECTOR3 v;
    // A normal along the y axis, or a zero one, leaves u with almost no length to divide by, so
    // the x and z axes span the circle instead.
    if (u.x * u.x + u.z * u.z <= 1e-6f) {
        u = VECTOR3(1.0f, 0.0f, 0.0f);
        v = VECTOR3(0.0f, 0.0f, 1.0f);
    } else {
        // The divisor is u's own length, so u becomes a unit vector; v is then a unit vector at
        // right angles to both u and the normal.
        u = u / std::sqrt(normal.x * normal.x + normal.z * normal.z);
        v = CrossProduct(normal / mtLength(normal), u);
    }
    VECTOR3 previous = centre + u * radius;
    const float q = 1024.0f / float(segments);
    for (int32_t i = 1; i <= segments; ++i) {
        const float product = float(i) * q;
        // Angles are cut down to whole table steps. With 8 segments the steps are 128, 256 and so
        // on; the last, 1024, wraps to 0 and closes the circle at its starting point.
        const uint32_t k = uint32_t(product) % 1024u;
        const float sine = TableSin(k), cosine = TableSin(k + 256);
        const VECTOR3 point = centre + (u * cosine + v * sine) * radius;
        DBGLine(previous, point, color, color, lifetime, type);
        previous = point;
    }
}

void DBGLineSphere(const VECTOR3& centre, float radius, int32_t segments, uint32_t color, float lifetime,
                   uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    // One circle in each coordinate plane, all with the same centre and radius.
    DBGCircle(centre, radius, VECTOR3(0.0f, 0.0f, 1.0f), segments, color, lifetime, type);
    DBGCircle(centre, radius, VECTOR3(0.0f, 1.0f, 0.0f), segments, color, lifetime, type);
    DBGCircle(centre, radius, VECTOR3(1.0f, 0.0f, 0.0f), segments, color, lifetime, type);
}

void DBGBbox(const VECTOR3& mn, const VECTOR3& mx, uint32_t color, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type)) return;
    VECTOR3 c[8];
    // Bits 0, 1 and 2 of i choose the maximum in x, y and z: corner 5 is (mx.x, mn.y, mx.z). Each
    // edge below joins two corners that differ in one bit.
    for (int i = 0; i < 8; ++i) c[i] = VECTOR3(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z);
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                          {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) DBGLine(c[e[0]], c[e[1]], color, color, lifetime, type);
}

// Draws the edges of the convex body where dot(n, x) <= d holds for every plane. Each pair of
// planes meets in a line, which the other planes then cut to length.
void DBGPlanes(const PLANE* planes, int32_t count, uint32_t color, float lifetime, uint32_t type)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!TypeEnabled(type) || !planes) return;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            const VECTOR3& ni = planes[i].n;
            const VECTOR3& nj = planes[j].n;
            const float ii = mtDot(ni, ni), jj = mtDot(nj, nj), ij = mtDot(ni, nj);
            const float det = ii * jj - ij * ij;
            // Skips nearly parallel pairs, and NaN too. For unit normals det is the squared sine
            // of the angle between them, so the sine must exceed 0.01.
            if (!(det * det > 1e-8f)) continue;
            const float a = (jj * planes[i].d - ij * planes[j].d) / det;
            const float b = (ii * planes[j].d - ij * planes[i].d) / det;
            // The point on both planes nearest the origin, solved as a mix of the two normals. For
            // x = 1 and y = 2, det is 1, a is 1 and b is 2, giving (1, 2, 0).
            const VECTOR3 p = ni * a + nj * b;
            const VECTOR3 e = Normalize(CrossProduct(ni, nj));
            // Bounds the edge in both directions where no plane cuts it.
            float hi = 3072.0f, lo = -3072.0f;
            for (int32_t k = 0; k < count; ++k) {
                const float ne = mtDot(planes[k].n, e);
                // Planes parallel to the edge, planes i and j among them, give no crossing point
                // and are passed over.
                if (!(ne * ne > 1e-8f)) continue;
                const float t = (planes[k].d - mtDot(planes[k].n, p)) / ne;
                // A plane facing along e limits the far end, one facing against it the near end;
                // the tightest limits win.
                if (ne > 0.0f) {
                    if (t < hi) hi = t;
                } else if (t > lo) {
                    lo = t;
                }
            }
            // Nothing is left of the edge when the limits cross.
            if (hi > lo) DBGLine(p + e * lo, p + e * hi, color, color, lifetime, type);
        }
    }
}

// Switching on enables all 32 types, including those turned off singly; switching off also drops
// the lines already in the pool.
void DBGEnable(bool on)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    if (!on) DBGLineClear();
    g_pool.typeMask = on ? 0xFFFFFFFFu : 0u;
}

// Affects only lines added later; those of a disabled type already in the pool still fade out and
// are drawn.
void DBGEnableType(uint32_t type, bool on)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    const uint32_t bit = 1u << (type % 32);
    g_pool.typeMask = on ? (g_pool.typeMask | bit) : (g_pool.typeMask & ~bit);
}

void DBGLineClear()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    Pool& p = g_pool;
    // Bucket has no destructor, so its entries must be freed before the array goes. The mask and
    // trap ids survive a clear, and DBGLine rebuilds the buckets when next needed.
    if (p.buckets)
        for (uint32_t b = 0; b < kBucketCount; ++b) p.buckets[b].Free();
    delete[] p.buckets;
    std::free(p.vertices);
    std::free(p.records);
    p.buckets = nullptr;
    p.vertices = nullptr;
    p.records = nullptr;
    p.count = p.capacity = 0;
}

void SetTrapID(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    Pool& p = g_pool;
    // Setting a first trap id turns an all-off mask all on, and removing the id turns an all-on
    // mask off. A partial mask is left alone.
    if (p.trapId == kNone && id != kNone && p.typeMask == 0)
        p.typeMask = 0xFFFFFFFFu;
    else if (p.trapId != kNone && id == kNone && p.typeMask == 0xFFFFFFFFu)
        p.typeMask = 0;
    p.trapId = id;
    p.allowed = id == kNone || p.trappedId == kNone || id == p.trappedId;
}

bool SetActTrappedID(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    Pool& p = g_pool;
    p.trappedId = id;
    // Lines pass when either id is unset, but the result is true only when both are set and equal.
    // With trap id 7, passing 3 blocks new lines, while passing kNone admits them yet returns
    // false.
    p.allowed = p.trapId == kNone || id == kNone || id == p.trapId;
    return p.trapId != kNone && id != kNone && id == p.trapId;
}

void DBGLineRender(Renderer* renderer)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    tvk::DebugDrawSeam* seam = tvk::DebugDrawSeam::Installed();
    if (!seam || g_pool.count == 0) return;
    for (uint32_t first = 0; first < uint32_t(g_pool.count); first += kBatchLines) {
        const uint32_t left = uint32_t(g_pool.count) - first;
        // Each line has two vertices, hence the doubled offset. 20000 lines go out as 8192, 8192
        // and 3616, with the lock held so that the array cannot move meanwhile.
        seam->DrawLines(renderer, g_pool.vertices + 2 * first, left < kBatchLines ? left : kBatchLines);
    }
}

void DBGLineUpdate(float dt)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    Pool& p = g_pool;
    // The index advances only when a line survives, so a line moved into slot i is aged in this
    // same pass.
    for (int32_t i = 0; i < p.count;) {
        LineRecord& r = p.records[i];
        r.remaining -= dt;
        if (r.remaining >= 0.0f) {
            P3C_VERTEX& a = p.vertices[2 * i];
            P3C_VERTEX& b = p.vertices[2 * i + 1];
            // Replaces only the top byte, the alpha; the colour channels keep their values.
            a.color = (a.color & 0x00FFFFFFu) | (AlphaByte(r.remaining, r.startRate) << 24);
            b.color = (b.color & 0x00FFFFFFu) | (AlphaByte(r.remaining, r.endRate) << 24);
            ++i;
            continue;
        }
        RemoveLine(i);  // slot i now holds the former last line (or is past the end)
    }
}

namespace tvk {

int32_t DebugLineCount()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    return g_pool.count;
}
// The pointer holds only until the pool next grows or is cleared, as the lock is released on
// return.
const P3C_VERTEX* DebugLineVertices()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    return g_pool.vertices;
}
float DebugLineRemaining(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    return index >= 0 && index < g_pool.count ? g_pool.records[index].remaining : 0.0f;
}
uint32_t DebugLineTypeMask()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    return g_pool.typeMask;
}

bool DebugLinesConsistent()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    const Pool& p = g_pool;
    // DBGLineClear drops buckets and lines together, so without buckets there can be no lines.
    if (!p.buckets) return p.count == 0;
    int32_t listed = 0;
    for (uint32_t b = 0; b < kBucketCount; ++b) {
        const Bucket& list = p.buckets[b];
        for (int32_t k = 0; k < list.count; ++k) {
            const uint32_t index = list.items[k];
            // The range test comes first, so that a bad index is never used to read a record.
            if (index >= uint32_t(p.count) || p.records[index].bucket != int32_t(b)) return false;
            if (BucketOf(p.records[index].key) != b) return false;
        }
        listed += list.count;
    }
    // Every index lies in its own bucket and the lists hold exactly count entries; a duplicate
    // entry would leave another index unlisted, which the per-line check finds.
    for (int32_t i = 0; i < p.count; ++i)
        if (p.buckets[p.records[i].bucket].Find(uint32_t(i)) < 0) return false;
    return listed == p.count;
}

void ResetDebugLines()
{
    std::lock_guard<std::recursive_mutex> hold(g_pool_lock);
    // Must precede the assignment, which would otherwise overwrite the only pointers to the
    // arrays. The assignment then restores the initial mask and unsets both trap ids.
    DBGLineClear();
    g_pool = Pool();
}

}  // namespace tvk
