#include "platform/physics/trigger_grid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight candidates at a time where the processor has AVX (checked while running); the build
// itself targets plain x86-64.
#define THRONG_TRIGGER_WIDE 1
#include <immintrin.h>
#endif

#include "platform/core/step_buffer.h"
#include "platform/core/worker_pool.h"

namespace throng {

namespace {
// Keeps cell coordinates well inside 32 bits for far-off or absurd positions.
constexpr float kMaxCellCoord = 1.0e9f;
constexpr std::uint32_t kNone = ~0u;
constexpr std::uint32_t kParallelFrom = 512u; // fewer colliders are searched and copied on the calling thread
constexpr std::size_t kBuildBlock = 2048;     // proxies per block of a shared grid build
// A shared search's blocks: about this many per thread, of at least so many entries.
constexpr std::size_t kSearchBlocksPerThread = 8;
constexpr std::size_t kSearchBlockMin = 128;
constexpr std::uint32_t kMaxCoarseCells = 1u << 16; // coarse cells for the wide colliders at most
constexpr std::uint32_t kMaxCoarsePerItem = 256;    // a wider one looks up the fine grid
constexpr std::size_t kOrderSharedFrom = 8192;      // fewer pairs are put in order on the calling thread
constexpr float kCoarseCells = 3.0f;                // fine cells to a coarse cell's side

// -1 until the first search asks, then whether searches take eight lanes.
std::atomic<int> wideChoice{-1};

// The gap between two ranges, as rangeGap of the proxies.
inline float gap(float lo0, float hi0, float lo1, float hi1) {
    return std::max(0.0f, std::max(lo0, lo1) - std::min(hi0, hi1));
}
} // namespace

bool TriggerGrid::wideLanesSupported() {
#if defined(THRONG_TRIGGER_WIDE)
    static const bool yes = __builtin_cpu_supports("avx");
    return yes;
#else
    return false;
#endif
}

bool TriggerGrid::wideLanes() {
    int choice = wideChoice.load(std::memory_order_relaxed);
    if (choice < 0) {
        choice = wideLanesSupported() ? 1 : 0;
        wideChoice.store(choice, std::memory_order_relaxed);
    }
    return choice != 0;
}

void TriggerGrid::setWideLanes(bool on) {
    wideChoice.store(on && wideLanesSupported() ? 1 : 0, std::memory_order_relaxed);
}

TriggerGrid::Bounds TriggerGrid::boundsOf(const ColliderProxy& p, std::uint32_t index) {
    const Vec3 lo = p.min(), hi = p.max();
    return {lo.x, lo.z, hi.x, hi.z, index};
}

TriggerGrid::Detail TriggerGrid::detailOf(const ColliderProxy& p) {
    return {.y0 = p.min().y,
            .y1 = p.max().y,
            .x = p.x(),
            .z = p.z(),
            .sy0 = p.y0(),
            .sy1 = p.y1(),
            .r = p.r(),
            .spare0 = 0,
            .objectId = p.objectId,
            .layer = p.layer,
            .trigger = p.trigger,
            .box = p.kind == ColliderProxy::Kind::Box,
            .spare1 = {}};
}

// The proxies' test (overlapping bounds, a pair that may interact, overlapping shapes) on the
// slim copies, with the same arithmetic.
bool TriggerGrid::interact(const Bounds& a, const Detail& da, const Bounds& b, const Detail& db,
                           const std::uint32_t* masks) {
    if (!(a.x0 < b.x1 && b.x0 < a.x1 && a.z0 < b.z1 && b.z0 < a.z1 && da.y0 < db.y1 && db.y0 < da.y1))
        return false;
    if (!da.trigger && !db.trigger) return false;
    if (da.objectId == db.objectId) return false;
    if (da.layer >= 0 && da.layer < 32 && db.layer >= 0 && db.layer < 32)
        if (!(masks[da.layer] & (1u << db.layer))) return false;
    if (da.box && db.box) return true; // the bounds are the shapes
    if (!da.box && !db.box) {
        const float dx = da.x - db.x, dz = da.z - db.z;
        const float dy = gap(da.sy0, da.sy1, db.sy0, db.sy1);
        const float rr = da.r + db.r;
        return dx * dx + dz * dz + dy * dy < rr * rr;
    }
    const bool aRound = !da.box;
    const Detail& round = aRound ? da : db;
    const Bounds& box = aRound ? b : a;
    const Detail& boxDetail = aRound ? db : da;
    const float dx = gap(round.x, round.x, box.x0, box.x1);
    const float dz = gap(round.z, round.z, box.z0, box.z1);
    const float dy = gap(round.sy0, round.sy1, boxDetail.y0, boxDetail.y1);
    return dx * dx + dz * dz + dy * dy < round.r * round.r;
}

namespace {
// cellOf and bucketOf on values held in locals: the build's stores could be the grid's own
// fields to the compiler, which would otherwise read them again for every collider.
inline std::int32_t cellAt(float v, float inv) {
    const float c = std::clamp(v * inv, -kMaxCellCoord, kMaxCellCoord);
    const auto t = static_cast<std::int32_t>(c);
    return t - (c < static_cast<float>(t)); // floor
}

// Row-major over a window of the plane that wraps around: neighbouring cells of a row are
// neighbouring buckets. Distant cells may share a bucket; entries keep their cell to tell apart.
inline std::uint32_t bucketAt(std::int32_t cx, std::int32_t cz, int rowBits, std::uint32_t mask) {
    return ((static_cast<std::uint32_t>(cz) << rowBits) + static_cast<std::uint32_t>(cx)) & mask;
}

// Whether two proxies have the same object, shape (bit for bit), layer, trigger mark and kind:
// the bytes up to the kind, which hold just those.
inline bool sameCollider(const ColliderProxy& p, const ColliderProxy& q) {
    static_assert(offsetof(ColliderProxy, shape) == 8 && offsetof(ColliderProxy, layer) == 32 &&
                  offsetof(ColliderProxy, trigger) == 34 && offsetof(ColliderProxy, kind) == 35);
    constexpr std::size_t kBytes = offsetof(ColliderProxy, kind) + 1;
#if defined(__SSE2__)
    static_assert(kBytes == 36);
    const auto* a = reinterpret_cast<const unsigned char*>(&p);
    const auto* b = reinterpret_cast<const unsigned char*>(&q);
    const __m128i eq =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))),
                      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16))));
    std::uint32_t ta, tb;
    std::memcpy(&ta, a + 32, 4);
    std::memcpy(&tb, b + 32, 4);
    return _mm_movemask_epi8(eq) == 0xFFFF && ta == tb;
#else
    return std::memcmp(&p, &q, kBytes) == 0;
#endif
}

// a[i] += a[i - 1] along [0, n): counts into ends, four at a time (sums of whole numbers, so
// the order they are added in does not matter).
inline void runningSums(std::uint32_t* a, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi32(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), x);
        carry = _mm_shuffle_epi32(x, 0xFF);
    }
#endif
    for (; i < n; ++i)
        if (i > 0) a[i] += a[i - 1];
}
} // namespace

std::int32_t TriggerGrid::cellOf(float v) const {
    return cellAt(v, inv_);
}

std::uint32_t TriggerGrid::bucketOf(std::int32_t cx, std::int32_t cz) const {
    return bucketAt(cx, cz, rowBits_, (1u << bucketBits_) - 1);
}

TriggerGrid::Range TriggerGrid::queryRange(const ColliderProxy& p) const {
    const Vec3 lo = p.min(), hi = p.max();
    return {cellOf(lo.x - reach_), cellOf(lo.z - reach_), cellOf(hi.x + reach_), cellOf(hi.z + reach_)};
}

std::int64_t TriggerGrid::cellCount(const Range& r) const {
    return (static_cast<std::int64_t>(r.x1) - r.x0 + 1) * (static_cast<std::int64_t>(r.z1) - r.z0 + 1);
}

template <class Visit>
void TriggerGrid::forEachIn(const Range& r, Visit&& visit) const {
    for (std::int32_t z = r.z0; z <= r.z1; ++z) {
        for (std::int32_t x = r.x0; x <= r.x1; ++x) {
            const std::uint32_t b = bucketOf(x, z);
            for (std::uint32_t k = buckets_[b], end = buckets_[b + 1]; k < end; ++k) {
                // The cell of its centre, as the build found it.
                const float x0 = lane(kX0)[k], z0 = lane(kZ0)[k];
                const float hx = (lane(kX1)[k] - x0) * 0.5f, hz = (lane(kZ1)[k] - z0) * 0.5f;
                if (cellOf(x0 + hx) == x && cellOf(z0 + hz) == z) visit(k);
            }
        }
    }
}

TriggerGrid::Bounds TriggerGrid::boundsAt(std::uint32_t k) const {
    return {lane(kX0)[k], lane(kZ0)[k], lane(kX1)[k], lane(kZ1)[k], keys_[k].index};
}

TriggerGrid::Detail TriggerGrid::detailAt(std::uint32_t k) const {
    const Key& key = keys_[k];
    return {.y0 = lane(kY0)[k],
            .y1 = lane(kY1)[k],
            .x = lane(kX)[k],
            .z = lane(kZ)[k],
            .sy0 = lane(kSy0)[k],
            .sy1 = lane(kSy1)[k],
            .r = lane(kR)[k],
            .spare0 = 0,
            .objectId = key.objectId,
            .layer = key.layer,
            .trigger = key.trigger,
            .box = key.box,
            .spare1 = {}};
}

void TriggerGrid::put(std::size_t first, std::size_t last, const std::vector<ColliderProxy>& proxies) {
    float* const lanes[kLanes] = {lanes_.data(),
                                  lanes_.data() + stride_,
                                  lanes_.data() + 2 * stride_,
                                  lanes_.data() + 3 * stride_,
                                  lanes_.data() + 4 * stride_,
                                  lanes_.data() + 5 * stride_,
                                  lanes_.data() + 6 * stride_,
                                  lanes_.data() + 7 * stride_,
                                  lanes_.data() + 8 * stride_,
                                  lanes_.data() + 9 * stride_,
                                  lanes_.data() + 10 * stride_};
    std::uint32_t* const boxes = boxLane_.data();
    Key* const keys = keys_.data();
    for (std::size_t k = first; k < last; ++k) {
        const std::uint32_t i = keys[k].index;
        const ColliderProxy& p = proxies[i];
        const bool box = p.kind == ColliderProxy::Kind::Box;
        const float* sh = p.shape;
        // The proxy's min(), max() and segment, each kind's fields written straight.
        if (box) {
            lanes[kX0][k] = sh[0], lanes[kZ0][k] = sh[2], lanes[kX1][k] = sh[3], lanes[kZ1][k] = sh[5];
            lanes[kY0][k] = sh[1], lanes[kY1][k] = sh[4];
            lanes[kX][k] = lanes[kZ][k] = lanes[kSy0][k] = lanes[kSy1][k] = lanes[kR][k] = 0.0f;
        } else {
            const float x = sh[0], z = sh[1], y0 = sh[2], y1 = sh[3], r = sh[4];
            lanes[kX0][k] = x - r, lanes[kZ0][k] = z - r, lanes[kX1][k] = x + r, lanes[kZ1][k] = z + r;
            lanes[kY0][k] = y0 - r, lanes[kY1][k] = y1 + r;
            lanes[kX][k] = x, lanes[kZ][k] = z, lanes[kSy0][k] = y0, lanes[kSy1][k] = y1, lanes[kR][k] = r;
        }
        boxes[k] = box ? ~0u : 0u;
        const auto layer = static_cast<std::int8_t>(p.layer >= 0 && p.layer < 32 ? p.layer : -1);
        keys[k] = {p.objectId, i, layer, p.trigger, box};
    }
}

// What interact tests beyond the lanes: a pair that may interact, and the shapes of a round
// collider and a box (two boxes' bounds are their shapes; two round ones' distance is tested
// in the lanes).
inline bool TriggerGrid::passes(std::uint32_t self, std::uint32_t k, const Key* keys,
                                const std::uint32_t* masks) const {
    const Key &ka = keys[self], &kb = keys[k];
    if (!ka.trigger && !kb.trigger) return false;
    if (ka.objectId == kb.objectId) return false;
    // A key's layer is 0..31 or -1 (see Key): both are in the masks when neither is negative.
    if ((ka.layer | kb.layer) >= 0 && !(masks[ka.layer] & (1u << kb.layer))) return false;
    if (ka.box == kb.box) return true;
    return interact(boundsAt(self), detailAt(self), boundsAt(k), detailAt(k), masks);
}

TriggerGrid::View TriggerGrid::view() const {
    View v;
    for (std::uint32_t f = 0; f < kLanes; ++f) v.lanes[f] = lane(static_cast<Lane>(f));
    v.boxes = boxLane_.data();
    v.keys = keys_.data();
    return v;
}

// Candidates four at a time, a block's lanes in one go: the bounds, and for two round shapes
// their distance, with interact's arithmetic lane by lane (the same operations in the same
// order, so the same bits). The few that pass are noted, and then tested in full. The note
// holds kHits; a longer neighbourhood is tested in the same way, a part at a time.
[[gnu::always_inline]] inline void TriggerGrid::scan(std::uint32_t self, const Span* spans, int count,
                                                     const View& v, const std::uint32_t* layerMasks,
                                                     Pairs& found) const {
    constexpr std::uint32_t kHits = 64;
    std::uint32_t hits[kHits + 4];
    std::uint32_t held = 0;
    const std::uint32_t selfIndex = v.keys[self].index;
    auto emitHeld = [&] {
        for (std::uint32_t h = 0; h < held; ++h) {
            const std::uint32_t k = hits[h];
            if (!passes(self, k, v.keys, layerMasks)) continue;
            const std::uint32_t j = v.keys[k].index;
            found.emplace_back(std::min(selfIndex, j), std::max(selfIndex, j));
        }
        held = 0;
    };
    const float *lx0 = v.lanes[kX0], *lz0 = v.lanes[kZ0], *lx1 = v.lanes[kX1], *lz1 = v.lanes[kZ1],
                *ly0 = v.lanes[kY0], *ly1 = v.lanes[kY1], *lx = v.lanes[kX], *lz = v.lanes[kZ],
                *lsy0 = v.lanes[kSy0], *lsy1 = v.lanes[kSy1], *lr = v.lanes[kR];
#if defined(__SSE2__)
    const bool selfBox = v.keys[self].box;
    const __m128 ax0 = _mm_set1_ps(lx0[self]), az0 = _mm_set1_ps(lz0[self]), ax1 = _mm_set1_ps(lx1[self]),
                 az1 = _mm_set1_ps(lz1[self]);
    const __m128 zero = _mm_setzero_ps();
    for (int span = 0; span < count; ++span) {
        const std::uint32_t to = spans[span].to;
        // Four candidates from any entry on: the lanes lie past the last entry too.
        for (std::uint32_t i = spans[span].from; i < to; i += 4) {
            // The x-z bounds first: most candidates are apart in the plane, and the height is
            // tested with the shapes, for the few that are not.
            const __m128 ex0 = _mm_loadu_ps(lx0 + i), ez0 = _mm_loadu_ps(lz0 + i),
                         ex1 = _mm_loadu_ps(lx1 + i), ez1 = _mm_loadu_ps(lz1 + i);
            const __m128 hit = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(ax0, ex1), _mm_cmplt_ps(ex0, ax1)),
                                          _mm_and_ps(_mm_cmplt_ps(az0, ez1), _mm_cmplt_ps(ez0, az1)));
            int bits = _mm_movemask_ps(hit);
            if (to - i < 4) bits &= (1 << (to - i)) - 1;
            if (!bits) continue;
            const __m128 ey0 = _mm_loadu_ps(ly0 + i), ey1 = _mm_loadu_ps(ly1 + i);
            const __m128 high = _mm_and_ps(_mm_cmplt_ps(_mm_set1_ps(ly0[self]), ey1),
                                           _mm_cmplt_ps(ey0, _mm_set1_ps(ly1[self])));
            // interact's round pair: dx = a.x - b.x, dz likewise, dy = gap(a.sy0, a.sy1, b.sy0,
            // b.sy1) = max(0, max(lo0, lo1) - min(hi0, hi1)), rr = a.r + b.r. std::max(p, q) is
            // _mm_max_ps(q, p) and std::min(p, q) is _mm_min_ps(q, p), down to which operand wins.
            // Its own fields are read again here (from the line already loaded), which leaves
            // the registers to the bounds test.
            const __m128 dx = _mm_sub_ps(_mm_set1_ps(lx[self]), _mm_loadu_ps(lx + i)),
                         dz = _mm_sub_ps(_mm_set1_ps(lz[self]), _mm_loadu_ps(lz + i));
            const __m128 lo = _mm_max_ps(_mm_loadu_ps(lsy0 + i), _mm_set1_ps(lsy0[self])),
                         hi = _mm_min_ps(_mm_loadu_ps(lsy1 + i), _mm_set1_ps(lsy1[self]));
            const __m128 dy = _mm_max_ps(_mm_sub_ps(lo, hi), zero);
            const __m128 rr = _mm_add_ps(_mm_set1_ps(lr[self]), _mm_loadu_ps(lr + i));
            const __m128 d2 =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)), _mm_mul_ps(dy, dy));
            const __m128 box =
                _mm_or_ps(_mm_castsi128_ps(_mm_set1_epi32(selfBox ? -1 : 0)),
                          _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v.boxes + i))));
            bits &= _mm_movemask_ps(_mm_and_ps(high, _mm_or_ps(box, _mm_cmplt_ps(d2, _mm_mul_ps(rr, rr)))));
            while (bits) {
                const int l = std::countr_zero(static_cast<unsigned>(bits));
                bits &= bits - 1;
                hits[held++] = i + static_cast<std::uint32_t>(l);
            }
            if (held > kHits - 4) [[unlikely]]
                emitHeld();
        }
    }
#else
    const Bounds a = boundsAt(self);
    const Detail da = detailAt(self);
    for (int span = 0; span < count; ++span)
        for (std::uint32_t k = spans[span].from; k < spans[span].to; ++k) {
            if (!(a.x0 < lx1[k] && lx0[k] < a.x1 && a.z0 < lz1[k] && lz0[k] < a.z1 && da.y0 < ly1[k] &&
                  ly0[k] < da.y1))
                continue;
            if (!da.box && !v.boxes[k]) {
                const float dx = da.x - lx[k], dz = da.z - lz[k];
                const float dy = gap(da.sy0, da.sy1, lsy0[k], lsy1[k]);
                const float rr = da.r + lr[k];
                if (!(dx * dx + dz * dz + dy * dy < rr * rr)) continue;
            }
            hits[held++] = k;
            if (held > kHits - 4) emitHeld();
        }
#endif
    emitHeld();
}

#if defined(THRONG_TRIGGER_WIDE)
struct TriggerGrid::WideOwn {
    __m256 x0, z0, x1, z1, box;
};

// scan's test eight candidates at a time: each operation the four-lane one's on eight lanes
// (_CMP_LT_OS is _mm_cmplt_ps's predicate; max and min return the second operand alike), so
// the same candidates pass. No fused multiply-adds: the "avx" target has none.
[[gnu::target("avx"), gnu::always_inline]] inline unsigned
TriggerGrid::wideGroup(const View& v, std::uint32_t self, const WideOwn& own, std::uint32_t i,
                       unsigned valid) {
    const float *lx0 = v.lanes[kX0], *lz0 = v.lanes[kZ0], *lx1 = v.lanes[kX1], *lz1 = v.lanes[kZ1],
                *ly0 = v.lanes[kY0], *ly1 = v.lanes[kY1], *lx = v.lanes[kX], *lz = v.lanes[kZ],
                *lsy0 = v.lanes[kSy0], *lsy1 = v.lanes[kSy1], *lr = v.lanes[kR];
    const __m256 ex0 = _mm256_loadu_ps(lx0 + i), ez0 = _mm256_loadu_ps(lz0 + i),
                 ex1 = _mm256_loadu_ps(lx1 + i), ez1 = _mm256_loadu_ps(lz1 + i);
    const __m256 hit = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(own.x0, ex1, _CMP_LT_OS), _mm256_cmp_ps(ex0, own.x1, _CMP_LT_OS)),
        _mm256_and_ps(_mm256_cmp_ps(own.z0, ez1, _CMP_LT_OS), _mm256_cmp_ps(ez0, own.z1, _CMP_LT_OS)));
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(hit)) & valid;
    if (!bits) return 0;
    const __m256 ey0 = _mm256_loadu_ps(ly0 + i), ey1 = _mm256_loadu_ps(ly1 + i);
    const __m256 high = _mm256_and_ps(_mm256_cmp_ps(_mm256_set1_ps(ly0[self]), ey1, _CMP_LT_OS),
                                      _mm256_cmp_ps(ey0, _mm256_set1_ps(ly1[self]), _CMP_LT_OS));
    const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(lx[self]), _mm256_loadu_ps(lx + i)),
                 dz = _mm256_sub_ps(_mm256_set1_ps(lz[self]), _mm256_loadu_ps(lz + i));
    const __m256 lo = _mm256_max_ps(_mm256_loadu_ps(lsy0 + i), _mm256_set1_ps(lsy0[self])),
                 hi = _mm256_min_ps(_mm256_loadu_ps(lsy1 + i), _mm256_set1_ps(lsy1[self]));
    const __m256 dy = _mm256_max_ps(_mm256_sub_ps(lo, hi), _mm256_setzero_ps());
    const __m256 rr = _mm256_add_ps(_mm256_set1_ps(lr[self]), _mm256_loadu_ps(lr + i));
    const __m256 d2 =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dz, dz)), _mm256_mul_ps(dy, dy));
    const __m256 box = _mm256_or_ps(
        own.box, _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.boxes + i))));
    return bits & static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(
                      high, _mm256_or_ps(box, _mm256_cmp_ps(d2, _mm256_mul_ps(rr, rr), _CMP_LT_OS)))));
}

// scan with eight lanes. Most entries' neighbourhood is two spans of at most eight entries
// each: one group a span, tested before any hit is, without the loops.
[[gnu::target("avx"), gnu::always_inline]] inline void
TriggerGrid::scanWide(std::uint32_t self, const Span* spans, int count, const View& v,
                      const std::uint32_t* layerMasks, Pairs& found) const {
    const std::uint32_t selfIndex = v.keys[self].index;
    auto emit = [&](std::uint32_t k) {
        if (!passes(self, k, v.keys, layerMasks)) return;
        const std::uint32_t j = v.keys[k].index;
        found.emplace_back(std::min(selfIndex, j), std::max(selfIndex, j));
    };
    const WideOwn own{_mm256_set1_ps(v.lanes[kX0][self]), _mm256_set1_ps(v.lanes[kZ0][self]),
                      _mm256_set1_ps(v.lanes[kX1][self]), _mm256_set1_ps(v.lanes[kZ1][self]),
                      _mm256_castsi256_ps(_mm256_set1_epi32(v.keys[self].box ? -1 : 0))};
    const std::uint32_t n0 = spans[0].to - spans[0].from, n1 = spans[1].to - spans[1].from;
    if (count == 2 && n0 <= 8 && n1 <= 8) {
        const std::uint32_t from0 = spans[0].from, from1 = spans[1].from;
        unsigned bits0 = n0 ? wideGroup(v, self, own, from0, (1u << n0) - 1) : 0u;
        unsigned bits1 = n1 ? wideGroup(v, self, own, from1, (1u << n1) - 1) : 0u;
        for (; bits0; bits0 &= bits0 - 1) emit(from0 + static_cast<std::uint32_t>(std::countr_zero(bits0)));
        for (; bits1; bits1 &= bits1 - 1) emit(from1 + static_cast<std::uint32_t>(std::countr_zero(bits1)));
        return;
    }
    // Longer or more spans: the hits noted, kHits at most, then tested.
    constexpr std::uint32_t kHits = 64;
    std::uint32_t hits[kHits + 8];
    std::uint32_t held = 0;
    for (int span = 0; span < count; ++span) {
        const std::uint32_t to = spans[span].to;
        // Eight candidates from any entry on: the lanes lie past the last entry too.
        for (std::uint32_t i = spans[span].from; i < to; i += 8) {
            const std::uint32_t left = to - i;
            unsigned bits = wideGroup(v, self, own, i, left < 8 ? (1u << left) - 1 : 0xFFu);
            for (; bits; bits &= bits - 1)
                hits[held++] = i + static_cast<std::uint32_t>(std::countr_zero(bits));
            if (held > kHits - 8) [[unlikely]] {
                for (std::uint32_t h = 0; h < held; ++h) emit(hits[h]);
                held = 0;
            }
        }
    }
    for (std::uint32_t h = 0; h < held; ++h) emit(hits[h]);
}
#endif

void TriggerGrid::build(const std::vector<ColliderProxy>& proxies, WorkerPool* pool) {
    // A little slack so that a member exactly half a cell wide stays in the grid despite rounding,
    // and cells a little wider still, so that partners stay strictly within one cell.
    const float maxHalf = cellSize_ * 0.5f * 1.001f;
    inv_ = 1.0f / (cellSize_ * 1.002f);
    large_.clear();
    reach_ = 0.0f;

    // Buckets for every proxy (wide ones included, as their number is not known yet): the
    // buckets only group the entries, the pairs come out the same for any count.
    bucketBits_ = 6;
    while ((std::size_t{1} << bucketBits_) < proxies.size() && bucketBits_ < 30) ++bucketBits_;
    rowBits_ = (bucketBits_ + 1) / 2;
    const std::size_t bucketCount = std::size_t{1} << bucketBits_;

    // Counting sort of the gridded proxies into buckets, each bucket in ascending proxy order:
    // each proxy's bucket (none for a wide one), then the counts and which proxy goes to each
    // place, then the slim copies, place by place (a read of each proxy, and writes straight
    // along the lanes). The first and the last pass are shared out over the workers when there
    // are many proxies, in blocks; what a block finds does not depend on who ran it.
    const std::size_t n = proxies.size();
    fitSize(counts_, n);
    const bool shared = pool && pool->size() > 1 && n >= kParallelFrom;
    const std::size_t blocks = shared ? (n + kBuildBlock - 1) / kBuildBlock : 1;
    blockReach_.assign(blocks, 0.0f);
    // On the calling thread the same pass counts the buckets and lists the wide ones.
    buckets_.assign(bucketCount + 1, 0);
    const float inv = inv_;
    const int rowBits = rowBits_;
    const std::uint32_t mask = static_cast<std::uint32_t>(bucketCount - 1);
    auto classify = [&, inv, rowBits, mask](std::size_t block, std::size_t first, std::size_t last,
                                            auto count) {
        std::uint32_t* const bucket = counts_.data();
        std::uint32_t* const tally = buckets_.data();
#if defined(__SSE2__)
        // x and z side by side in the low two lanes, with the scalar path's arithmetic lane by
        // lane: max(a, b) is a > b ? a : b, so a half that is not a number leaves the reach as
        // it was, and the clamp is std::clamp's for every value.
        const __m128 limit = _mm_set1_ps(maxHalf), half = _mm_set1_ps(0.5f), scale = _mm_set1_ps(inv);
        const __m128 low = _mm_set1_ps(-kMaxCellCoord), high = _mm_set1_ps(kMaxCellCoord);
        __m128 reaches = _mm_setzero_ps();
        for (std::size_t i = first; i < last; ++i) {
            const ColliderProxy& p = proxies[i];
            __m128 lo, hi;
            if (p.kind == ColliderProxy::Kind::Box) {
                lo = _mm_shuffle_ps(_mm_loadu_ps(p.shape), _mm_loadu_ps(p.shape), _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 top = _mm_loadu_ps(p.shape + 2); // {z of min, max x, y, z}
                hi = _mm_shuffle_ps(top, top, _MM_SHUFFLE(3, 1, 3, 1));
            } else {
                const __m128 xz = _mm_loadu_ps(p.shape), r = _mm_set1_ps(p.shape[4]);
                lo = _mm_sub_ps(xz, r), hi = _mm_add_ps(xz, r);
            }
            const __m128 h = _mm_mul_ps(_mm_sub_ps(hi, lo), half);
            if (_mm_movemask_ps(_mm_cmpgt_ps(h, limit)) & 3) {
                bucket[i] = kNone;
                if constexpr (count) large_.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            reaches = _mm_max_ps(h, reaches);
            const __m128 c = _mm_min_ps(high, _mm_max_ps(low, _mm_mul_ps(_mm_add_ps(lo, h), scale)));
            __m128i t = _mm_cvttps_epi32(c);
            t = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(c, _mm_cvtepi32_ps(t)))); // floor
            const auto cx = static_cast<std::uint32_t>(_mm_cvtsi128_si32(t)),
                       cz = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(t, 1)));
            const std::uint32_t b = ((cz << rowBits) + cx) & mask;
            bucket[i] = b;
            if constexpr (count) ++tally[b];
        }
        float reach = _mm_cvtss_f32(reaches);
        if (const float hz = _mm_cvtss_f32(_mm_shuffle_ps(reaches, reaches, 1)); reach < hz) reach = hz;
#else
        float reach = 0.0f;
        for (std::size_t i = first; i < last; ++i) {
            const ColliderProxy& p = proxies[i];
            const Vec3 lo = p.min(), hi = p.max();
            const float hx = (hi.x - lo.x) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
            if (hx > maxHalf || hz > maxHalf) {
                bucket[i] = kNone;
                if constexpr (count) large_.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            if (reach < hx) reach = hx; // std::max({reach, hx, hz})
            if (reach < hz) reach = hz;
            const std::uint32_t b = bucketAt(cellAt(lo.x + hx, inv), cellAt(lo.z + hz, inv), rowBits, mask);
            bucket[i] = b;
            if constexpr (count) ++tally[b];
        }
#endif
        blockReach_[block] = reach;
    };
    if (shared) {
        pool->runBlocks(blocks, 1, [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b)
                classify(b, b * kBuildBlock, std::min(n, (b + 1) * kBuildBlock), std::false_type{});
        });
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t b = counts_[i];
            if (b == kNone)
                large_.push_back(i);
            else
                ++buckets_[b];
        }
    } else {
        classify(0, 0, n, std::true_type{});
    }
    for (const float r : blockReach_) reach_ = std::max(reach_, r);

    const auto gridded = static_cast<std::uint32_t>(n - large_.size());
    // Each bucket's end, then its entries from the last down: each bucket ends up starting at
    // its own mark, in ascending proxy order.
    fitSize(keys_, gridded);
    runningSums(buckets_.data(), bucketCount);
    for (std::size_t i = n; i-- > 0;)
        if (const std::uint32_t b = counts_[i]; b != kNone)
            keys_[--buckets_[b]].index = static_cast<std::uint32_t>(i);
    buckets_[bucketCount] = gridded;

    // The lanes of every field, seven more past the last entry (eight lanes from the last),
    // cleared (they are masked off, but read).
    constexpr std::size_t kPast = 7;
    stride_ = gridded + kPast;
    fitSize(lanes_, kLanes * stride_);
    fitSize(boxLane_, stride_);
    for (std::size_t f = 0; f < kLanes; ++f)
        std::fill_n(lanes_.begin() + static_cast<std::ptrdiff_t>(f * stride_ + gridded), kPast, 0.0f);
    std::fill_n(boxLane_.begin() + gridded, kPast, 0u);
    if (shared)
        pool->runBlocks(gridded, kBuildBlock,
                        [&](int, std::size_t first, std::size_t last) { put(first, last, proxies); });
    else
        put(0, gridded, proxies);

    // The wide colliders' copies are made from their proxies and places alone: when those are
    // as in the last build (houses stand still), the copies are too.
    const std::size_t wide = large_.size();
    bool same = largeBounds_.size() == wide && largeProxies_.size() == wide;
    for (std::size_t s = 0; same && s < wide; ++s)
        same = largeBounds_[s].index == large_[s] && sameCollider(proxies[large_[s]], largeProxies_[s]);
    largeKept_ = same;
    if (same) return;
    largeBounds_.resize(wide);
    largeDetail_.resize(wide);
    largeProxies_.resize(wide);
    for (std::size_t s = 0; s < wide; ++s) {
        largeBounds_[s] = boundsOf(proxies[large_[s]], large_[s]);
        largeDetail_[s] = detailOf(proxies[large_[s]]);
        largeProxies_[s] = proxies[large_[s]];
    }
}

bool TriggerGrid::sameWide(const std::uint32_t* layerMasks) {
    // Copies the build kept are those recorded at the last call; others are compared byte for
    // byte: a bound that is not a number must still match itself (Bounds and Detail have no
    // padding, see their declarations).
    const std::size_t count = large_.size();
    if (wideValid_ && wideBounds_.size() == count && wideReach_ == reach_ && wideCell_ == cellSize_ &&
        std::memcmp(wideMasks_, layerMasks, sizeof wideMasks_) == 0 &&
        (count == 0 || largeKept_ ||
         (std::memcmp(wideBounds_.data(), largeBounds_.data(), count * sizeof(Bounds)) == 0 &&
          std::memcmp(wideDetail_.data(), largeDetail_.data(), count * sizeof(Detail)) == 0)))
        return true;
    wideBounds_ = largeBounds_;
    wideDetail_ = largeDetail_;
    wideReach_ = reach_;
    wideCell_ = cellSize_;
    std::memcpy(wideMasks_, layerMasks, sizeof wideMasks_);
    wideValid_ = true;
    return false;
}

std::uint32_t TriggerGrid::coarseCell(float x, float z) const {
    auto axis = [&](float v, float lo, std::int32_t n) {
        const float c = std::clamp((v - lo) * coarseInv_, 0.0f, static_cast<float>(n - 1));
        return static_cast<std::uint32_t>(c);
    };
    return axis(z, coarseMinZ_, coarseNz_) * static_cast<std::uint32_t>(coarseNx_) +
           axis(x, coarseMinX_, coarseNx_);
}

void TriggerGrid::coarseLists() {
    coarseStart_.clear();
    coarseItems_.clear();
    huge_.clear();
    auto allHuge = [&] {
        for (std::uint32_t s = 0; s < large_.size(); ++s) huge_.push_back(s);
    };
    if (large_.empty()) return;
    float lox = largeBounds_[0].x0, hix = largeBounds_[0].x1;
    float loz = largeBounds_[0].z0, hiz = largeBounds_[0].z1;
    for (const Bounds& b : largeBounds_) {
        lox = std::min(lox, b.x0), hix = std::max(hix, b.x1);
        loz = std::min(loz, b.z0), hiz = std::max(hiz, b.z1);
    }
    // Widened by the reach and a hundredth spare, for the rounding of the centres looked up.
    coarsePad_ = reach_ + 0.01f;
    lox -= coarsePad_, loz -= coarsePad_, hix += coarsePad_, hiz += coarsePad_;
    const float size = std::max(kCoarseCells * cellSize_, 1e-3f);
    const double nx = std::floor((double(hix) - lox) / size) + 1,
                 nz = std::floor((double(hiz) - loz) / size) + 1;
    if (!(nx * nz <= double(kMaxCoarseCells))) { // far-flung or not finite: the fine grid serves all
        allHuge();
        return;
    }
    coarseMinX_ = lox, coarseMinZ_ = loz, coarseInv_ = 1.0f / size;
    coarseNx_ = static_cast<std::int32_t>(nx), coarseNz_ = static_cast<std::int32_t>(nz);
    const auto cells = static_cast<std::size_t>(coarseNx_) * static_cast<std::size_t>(coarseNz_);
    coarseStart_.assign(cells + 1, 0);
    // Two passes of a counting sort, wide colliders in ascending order within a cell.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t s = 0; s < large_.size(); ++s) {
            const Bounds& p = largeBounds_[s];
            const std::uint32_t c0 = coarseCell(p.x0 - coarsePad_, p.z0 - coarsePad_);
            const std::uint32_t c1 = coarseCell(p.x1 + coarsePad_, p.z1 + coarsePad_);
            const std::uint32_t x0 = c0 % static_cast<std::uint32_t>(coarseNx_),
                                z0 = c0 / static_cast<std::uint32_t>(coarseNx_);
            const std::uint32_t x1 = c1 % static_cast<std::uint32_t>(coarseNx_),
                                z1 = c1 / static_cast<std::uint32_t>(coarseNx_);
            if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCoarsePerItem) {
                if (pass == 0) huge_.push_back(s);
                continue;
            }
            for (std::uint32_t z = z0; z <= z1; ++z)
                for (std::uint32_t x = x0; x <= x1; ++x) {
                    const std::size_t c = z * static_cast<std::uint32_t>(coarseNx_) + x;
                    if (pass == 0)
                        ++coarseStart_[c + 1];
                    else
                        coarseItems_[coarseFill_[c]++] = s;
                }
        }
        if (pass == 0) {
            for (std::size_t c = 0; c < cells; ++c) coarseStart_[c + 1] += coarseStart_[c];
            coarseItems_.resize(coarseStart_[cells]);
            coarseFill_.assign(coarseStart_.begin(), coarseStart_.end() - 1);
        }
    }
}

// Wide colliders among themselves (hundreds of house volumes on a big map): swept along x, so
// only those whose x ranges overlap are tested (bounds that are not a number, which the world
// never hands in, would overlap nothing and stay out).
void TriggerGrid::widePairs(const std::uint32_t* layerMasks) {
    widePairs_.clear();
    sweep_.clear();
    for (std::uint32_t s = 0; s < large_.size(); ++s)
        if (!std::isnan(largeBounds_[s].x0) && !std::isnan(largeBounds_[s].x1)) sweep_.push_back(s);
    std::sort(sweep_.begin(), sweep_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const float ax = largeBounds_[a].x0, bx = largeBounds_[b].x0;
        return ax < bx || (ax == bx && a < b);
    });
    for (std::size_t s = 0; s < sweep_.size(); ++s) {
        const float reachX = largeBounds_[sweep_[s]].x1;
        for (std::size_t t = s + 1; t < sweep_.size() && largeBounds_[sweep_[t]].x0 < reachX; ++t) {
            const std::uint32_t lo = std::min(sweep_[s], sweep_[t]), hi = std::max(sweep_[s], sweep_[t]);
            if (interact(largeBounds_[lo], largeDetail_[lo], largeBounds_[hi], largeDetail_[hi], layerMasks))
                widePairs_.emplace_back(lo, hi);
        }
    }
    std::sort(widePairs_.begin(), widePairs_.end());
}

// Bucket by bucket, each found from its first entry: buckets are numbered row-major, so the
// neighbours' buckets are its own plus fixed steps, wrapping round, the same for all its
// entries but where the first span starts.
TriggerGrid::Walk TriggerGrid::walk() const {
    return {(1u << bucketBits_) - 1, 1u << rowBits_, buckets_.data(), counts_.data(), keys_.data()};
}

[[gnu::always_inline]] inline int TriggerGrid::bucketSpans(std::uint32_t k, const Walk& w, Span* spans,
                                                           bool& rest, std::uint32_t& end) {
    const std::uint32_t mask = w.mask, row = w.row;
    const std::uint32_t* const starts = w.starts;
    const std::uint32_t b0 = w.bucketOf[w.keys[k].index]; // its bucket
    end = starts[b0 + 1];
    int count = 0;
    // The rest of its own cell and the next cell of the row: consecutive buckets.
    const std::uint32_t b1 = (b0 + 1) & mask;
    if (b1 == b0 + 1) {
        spans[count++] = {k + 1, starts[b1 + 1]};
    } else { // the row wraps past the last bucket
        spans[count++] = {k + 1, starts[b0 + 1]};
        spans[count++] = {starts[b1], starts[b1 + 1]};
    }
    // The three cells of the next row.
    const std::uint32_t c0 = (b0 + row - 1) & mask, c1 = (b0 + row + 1) & mask;
    if (c0 <= c1) {
        spans[count++] = {starts[c0], starts[c1 + 1]};
    } else {
        spans[count++] = {starts[c0], starts[mask + 1]};
        spans[count++] = {starts[0], starts[c1 + 1]};
    }
    rest = false;
    for (int i = 1; i < count; ++i) rest |= spans[i].from < spans[i].to;
    return count;
}

void TriggerGrid::searchRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                              Pairs& found) const {
#if defined(THRONG_TRIGGER_WIDE)
    if (wideLanes()) return searchRangeWide(first, last, layerMasks, found);
#endif
    const View v = view(); // held in locals: the pairs written never move the lanes
    const Walk w = walk();
    for (std::uint32_t k = first; k < last;) {
        Span spans[4];
        bool rest = false;
        std::uint32_t end = 0;
        const int count = bucketSpans(k, w, spans, rest, end);
        for (end = std::min(last, end); k < end; ++k) {
            spans[0].from = k + 1;
            // A member alone in its neighbourhood (spans at most touch) has nothing to test.
            if (rest || spans[0].from < spans[0].to) scan(k, spans, count, v, layerMasks, found);
        }
    }
}

// searchRange with eight lanes.
#if defined(THRONG_TRIGGER_WIDE)
[[gnu::target("avx")]] void TriggerGrid::searchRangeWide(std::uint32_t first, std::uint32_t last,
                                                         const std::uint32_t* layerMasks,
                                                         Pairs& found) const {
    const View v = view();
    const Walk w = walk();
    for (std::uint32_t k = first; k < last;) {
        Span spans[4];
        bool rest = false;
        std::uint32_t end = 0;
        const int count = bucketSpans(k, w, spans, rest, end);
        for (end = std::min(last, end); k < end; ++k) {
            spans[0].from = k + 1;
            if (rest || spans[0].from < spans[0].to) scanWide(k, spans, count, v, layerMasks, found);
        }
    }
}
#else
void TriggerGrid::searchRangeWide(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                                  Pairs& found) const {
    searchRange(first, last, layerMasks, found);
}
#endif

// Grid entries [first, last) against the wide colliders listed in the coarse cell of each one's
// centre (see findPairs).
[[gnu::always_inline]] inline void TriggerGrid::wideCellPairs(std::uint32_t k, std::uint32_t c,
                                                              const std::uint32_t* layerMasks,
                                                              Pairs& found) const {
    const std::uint32_t end = coarseStart_[c + 1];
    std::uint32_t e = coarseStart_[c];
    if (e >= end) return;
    const float x0 = lane(kX0)[k], z0 = lane(kZ0)[k], x1 = lane(kX1)[k], z1 = lane(kZ1)[k];
    for (; e < end; ++e) {
        const std::uint32_t s = coarseItems_[e];
        const Bounds& w = largeBounds_[s];
        // interact's x-z bounds test first, on the lanes: most wide ones listed are apart.
        if (!(w.x0 < x1 && x0 < w.x1 && w.z0 < z1 && z0 < w.z1)) continue;
        if (interact(w, largeDetail_[s], boundsAt(k), detailAt(k), layerMasks)) {
            const std::uint32_t l = large_[s], j = keys_[k].index;
            found.emplace_back(std::min(l, j), std::max(l, j));
        }
    }
}

void TriggerGrid::wideRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                            Pairs& found) const {
    if (coarseStart_.empty()) return;
#if defined(THRONG_TRIGGER_WIDE)
    if (wideLanes()) return wideRangeWide(first, last, layerMasks, found);
#endif
    // Held in locals: the pairs written never move the lanes.
    const float *lx0 = lane(kX0), *lz0 = lane(kZ0), *lx1 = lane(kX1), *lz1 = lane(kZ1);
    // coarseCell's terms, read once.
    const float minX = coarseMinX_, minZ = coarseMinZ_, inv = coarseInv_;
    const float topX = static_cast<float>(coarseNx_ - 1), topZ = static_cast<float>(coarseNz_ - 1);
    const auto nx = static_cast<std::uint32_t>(coarseNx_);
    for (std::uint32_t k = first; k < last; ++k) {
        const float cx = std::clamp((0.5f * (lx0[k] + lx1[k]) - minX) * inv, 0.0f, topX);
        const float cz = std::clamp((0.5f * (lz0[k] + lz1[k]) - minZ) * inv, 0.0f, topZ);
        wideCellPairs(k, static_cast<std::uint32_t>(cz) * nx + static_cast<std::uint32_t>(cx), layerMasks,
                      found);
    }
}

#if defined(THRONG_TRIGGER_WIDE)
// The coarse cells of eight entries at once, with wideRange's arithmetic lane by lane. The
// clamp is std::clamp's for every number (a lane below 0 takes 0, one above the top the top);
// a centre that is not a number (never handed in by the world) takes cell 0.
[[gnu::target("avx")]] void TriggerGrid::wideRangeWide(std::uint32_t first, std::uint32_t last,
                                                       const std::uint32_t* layerMasks, Pairs& found) const {
    const float *lx0 = lane(kX0), *lz0 = lane(kZ0), *lx1 = lane(kX1), *lz1 = lane(kZ1);
    const auto nx = static_cast<std::uint32_t>(coarseNx_);
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(), inv = _mm256_set1_ps(coarseInv_);
    const __m256 minX = _mm256_set1_ps(coarseMinX_), minZ = _mm256_set1_ps(coarseMinZ_);
    const __m256 topX = _mm256_set1_ps(static_cast<float>(coarseNx_ - 1)),
                 topZ = _mm256_set1_ps(static_cast<float>(coarseNz_ - 1));
    const std::uint32_t* const start = coarseStart_.data();
    alignas(32) std::int32_t cx[8], cz[8];
    for (std::uint32_t k = first; k < last; k += 8) {
        const __m256 x = _mm256_mul_ps(
            _mm256_sub_ps(
                _mm256_mul_ps(half, _mm256_add_ps(_mm256_loadu_ps(lx0 + k), _mm256_loadu_ps(lx1 + k))), minX),
            inv);
        const __m256 z = _mm256_mul_ps(
            _mm256_sub_ps(
                _mm256_mul_ps(half, _mm256_add_ps(_mm256_loadu_ps(lz0 + k), _mm256_loadu_ps(lz1 + k))), minZ),
            inv);
        // max takes its second operand when either is not a number, min its second as well.
        _mm256_store_si256(reinterpret_cast<__m256i*>(cx),
                           _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(x, zero), topX)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(cz),
                           _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(z, zero), topZ)));
        const std::uint32_t lanes = std::min(8u, last - k);
        for (std::uint32_t l = 0; l < lanes; ++l) {
            const std::uint32_t c =
                static_cast<std::uint32_t>(cz[l]) * nx + static_cast<std::uint32_t>(cx[l]);
            if (start[c] != start[c + 1]) wideCellPairs(k + l, c, layerMasks, found);
        }
    }
}
#else
void TriggerGrid::wideRangeWide(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                                Pairs& found) const {
    wideRange(first, last, layerMasks, found);
}
#endif

// Stable counting sorts of every list's pairs by the second index, then by the first (both
// counts in one pass). The first goes to `out` and the second to the grid's own list, whose
// pairs have been read by then; the two then swap their room.
void TriggerGrid::order(std::size_t n, std::size_t total, Pairs& out) {
    counts_.assign(n + 1, 0);
    countsSecond_.assign(n + 1, 0);
    for (const Pairs* list : lists_)
        for (const auto& p : *list) ++counts_[p.first + 1], ++countsSecond_[p.second + 1];
    runningSums(counts_.data(), counts_.size());
    runningSums(countsSecond_.data(), countsSecond_.size());
    fitSize(out, total);
    for (const Pairs* list : lists_)
        for (const auto& p : *list) out[countsSecond_[p.second]++] = p;
    fitSize(gridPairs_, total);
    for (const auto& p : out) gridPairs_[counts_[p.first]++] = p;
    out.swap(gridPairs_);
}

// The same order made on the workers: each list is cut by ranges of the first index, in fixed
// parts; each part gathers its pieces of every list, sorts them by the first index, and then
// each first index's pairs by the second (every pair is found once, so the order is the pairs'
// own, whoever made which part).
void TriggerGrid::orderShared(std::size_t n, std::size_t total, Pairs& out, WorkerPool& pool) {
    constexpr std::size_t P = kOrderParts;
    const std::size_t lists = lists_.size();
    auto partOf = [&](std::uint32_t first) { return static_cast<std::size_t>(std::uint64_t{first} * P / n); };
    listParts_.assign(lists * (P + 1), 0);
    regrouped_.resize(lists);
    pool.runBlocks(lists, 1, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t l = begin; l < end; ++l) {
            const Pairs& list = *lists_[l];
            std::uint32_t* at = &listParts_[l * (P + 1)];
            for (const auto& p : list) ++at[partOf(p.first) + 1];
            for (std::size_t q = 1; q <= P; ++q) at[q] += at[q - 1];
            std::uint32_t fill[P];
            std::copy(at, at + P, fill);
            regrouped_[l].resize(list.size());
            for (const auto& p : list) regrouped_[l][fill[partOf(p.first)]++] = p;
        }
    });
    partStart_.assign(P + 1, 0);
    for (std::size_t q = 0; q < P; ++q) {
        std::size_t size = 0;
        for (std::size_t l = 0; l < lists; ++l)
            size += listParts_[l * (P + 1) + q + 1] - listParts_[l * (P + 1) + q];
        partStart_[q + 1] = partStart_[q] + size;
    }
    fitSize(out, total);
    // Part q holds the first indices [lo, hi) and counts them in counts_[lo + q, hi + q].
    counts_.resize(n + P);
    pool.runBlocks(P, 1, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t q = begin; q < end; ++q) {
            const std::size_t lo = (q * n + P - 1) / P, hi = ((q + 1) * n + P - 1) / P;
            std::uint32_t* count = &counts_[lo + q];
            std::fill(count, count + (hi - lo) + 1, 0u);
            auto eachPiece = [&](auto&& visit) {
                for (std::size_t l = 0; l < lists; ++l) {
                    const std::uint32_t* at = &listParts_[l * (P + 1) + q];
                    for (std::uint32_t k = at[0]; k < at[1]; ++k) visit(regrouped_[l][k]);
                }
            };
            eachPiece([&](const std::pair<std::uint32_t, std::uint32_t>& p) { ++count[p.first - lo + 1]; });
            for (std::size_t i = 1; i <= hi - lo; ++i) count[i] += count[i - 1];
            const std::size_t base = partStart_[q];
            eachPiece([&](const std::pair<std::uint32_t, std::uint32_t>& p) {
                out[base + count[p.first - lo]++] = p;
            });
            sortRuns(out, base, partStart_[q + 1]);
        }
    });
}

// Runs of one first index, [begin, end) of pairs sorted by it, into order by the second: a few
// each, or a house's volume with a crowd inside.
void TriggerGrid::sortRuns(Pairs& pairs, std::size_t begin, std::size_t end) {
    for (std::size_t start = begin, stop; start < end; start = stop) {
        const std::uint32_t first = pairs[start].first;
        for (stop = start + 1; stop < end && pairs[stop].first == first;) ++stop;
        if (stop - start > 16) {
            std::sort(pairs.begin() + static_cast<std::ptrdiff_t>(start),
                      pairs.begin() + static_cast<std::ptrdiff_t>(stop));
            continue;
        }
        for (std::size_t a = start + 1; a < stop; ++a) {
            const auto p = pairs[a];
            std::size_t b = a;
            for (; b > start && pairs[b - 1].second > p.second; --b) pairs[b] = pairs[b - 1];
            pairs[b] = p;
        }
    }
}

void TriggerGrid::findPairs(const std::vector<ColliderProxy>& proxies, const std::uint32_t* layerMasks,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& out, WorkerPool* pool) {
    out.clear();
    if (!(cellSize_ > 0.0f) || !std::isfinite(cellSize_)) cellSize_ = 1.0f;
    build(proxies, pool);

    // Houses stand still: their coarse lists and their pairs among themselves are kept while
    // the wide colliders, the layer rules and the grid's reach stay as they were.
    if (!sameWide(layerMasks)) {
        coarseLists();
        widePairs(layerMasks);
    }

    // Gridded colliders among themselves, walked in cell order, and against the wide colliders:
    // each wide one is listed in the cells of a coarse grid its bounds cover (widened by the
    // grid's reach), and each gridded collider tests only those listed in the coarse cell of its
    // centre, so every possible pair is tested once. A wide one over too many coarse cells looks
    // up the fine grid under it instead, below.
    gridPairs_.clear();
    largePairs_.clear();
    const auto gridded = static_cast<std::uint32_t>(keys_.size());
    if (pool && pool->size() > 1 && gridded >= kParallelFrom) {
        const auto others = static_cast<std::size_t>(pool->size() - 1);
        workerPairs_.resize(others);
        workerWide_.resize(others);
        for (Pairs& list : workerPairs_) list.clear();
        for (Pairs& list : workerWide_) list.clear();
        // Small blocks taken as each thread finishes one: the cells are not equally full, and a
        // thread held up by the machine delays the rest by one block at most. Which thread's
        // list holds a pair is then up to the machine, but the pairs are put in order below.
        const auto threads = static_cast<std::size_t>(pool->size());
        const std::size_t block =
            std::max<std::size_t>(kSearchBlockMin, (gridded + threads * kSearchBlocksPerThread - 1) /
                                                       (threads * kSearchBlocksPerThread));
        pool->runBlocks(gridded, block, [&](int worker, std::size_t begin, std::size_t end) {
            const auto w = static_cast<std::size_t>(worker);
            Pairs& grid = worker == 0 ? gridPairs_ : workerPairs_[w - 1];
            Pairs& wide = worker == 0 ? largePairs_ : workerWide_[w - 1];
            // The lists' own fields lie side by side: each block grows lists of its own stack
            // (the buffers kept between steps), so no two cores write one cache line per pair.
            Pairs found, foundWide;
            found.swap(grid);
            foundWide.swap(wide);
            const auto first = static_cast<std::uint32_t>(begin), last = static_cast<std::uint32_t>(end);
            searchRange(first, last, layerMasks, found);
            wideRange(first, last, layerMasks, foundWide);
            found.swap(grid);
            foundWide.swap(wide);
        });
    } else {
        for (Pairs& list : workerPairs_) list.clear();
        for (Pairs& list : workerWide_) list.clear();
        searchRange(0, gridded, layerMasks, gridPairs_);
        wideRange(0, gridded, layerMasks, largePairs_);
    }

    auto testPair = [&](std::uint32_t s, std::uint32_t k) {
        if (interact(largeBounds_[s], largeDetail_[s], boundsAt(k), detailAt(k), layerMasks)) {
            const std::uint32_t l = large_[s], j = keys_[k].index;
            largePairs_.emplace_back(std::min(l, j), std::max(l, j));
        }
    };
    for (const std::uint32_t s : huge_) {
        const Range r = queryRange(proxies[large_[s]]);
        if (cellCount(r) <= static_cast<std::int64_t>(gridded) + 64)
            forEachIn(r, [&](std::uint32_t k) { testPair(s, k); });
        else
            for (std::uint32_t k = 0; k < gridded; ++k) testPair(s, k);
    }
    for (const auto& [s, t] : widePairs_) largePairs_.emplace_back(large_[s], large_[t]);

    // Into creation order, straight from every list found.
    lists_.clear();
    lists_.push_back(&gridPairs_);
    lists_.push_back(&largePairs_);
    for (const Pairs& list : workerPairs_) lists_.push_back(&list);
    for (const Pairs& list : workerWide_) lists_.push_back(&list);
    std::size_t total = 0;
    for (const Pairs* list : lists_) total += list->size();
    std::size_t most = gridPairs_.size();
    for (const Pairs& list : workerPairs_) most = std::max(most, list.size());
    if (pool && pool->size() > 1 && gridded >= kParallelFrom && total >= kOrderSharedFrom)
        orderShared(proxies.size(), total, out, *pool);
    else
        order(proxies.size(), total, out);

    giveBackSpare(lanes_, lanes_.size());
    giveBackSpare(boxLane_, boxLane_.size());
    giveBackSpare(keys_, gridded);
    giveBackSpare(counts_, proxies.size() + 1);
    giveBackSpare(countsSecond_, proxies.size() + 1);
    for (Pairs& list : regrouped_) giveBackSpare(list, most);
    giveBackSpare(gridPairs_, std::max(most, total)); // the room of a sort, and the caller's
    for (Pairs& list : workerPairs_) giveBackSpare(list, most);
}

} // namespace throng
