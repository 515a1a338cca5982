#include "houses/nearest_member.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "crowd/follower.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace throng {

namespace {
constexpr int kMaxCellsPerSide = 256;
} // namespace

void NearestMemberGrid::build(const std::vector<GameObject*>& crowd) {
    raw_.clear();
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const Follower* follower = crowd[i]->getComponent<Follower>();
        if (!follower || follower->involnerable) continue;
        const Vec3 p = crowd[i]->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue; // never the nearest
        raw_.push_back({p.x, p.y, p.z, static_cast<int>(i)});
    }
    entries_.clear();
    if (raw_.empty()) return;
    minX_ = maxX_ = raw_[0].x;
    minZ_ = maxZ_ = raw_[0].z;
    for (const Entry& e : raw_) {
        minX_ = std::min(minX_, e.x), maxX_ = std::max(maxX_, e.x);
        minZ_ = std::min(minZ_, e.z), maxZ_ = std::max(maxZ_, e.z);
    }
    // About four members a cell; far-flung members widen the cells rather than their count.
    const float w = maxX_ - minX_, h = maxZ_ - minZ_;
    cell_ = std::max(1.0f, 2.0f * std::sqrt(w * h / static_cast<float>(raw_.size())));
    cell_ = std::max({cell_, w / kMaxCellsPerSide, h / kMaxCellsPerSide});
    if (!std::isfinite(cell_)) cell_ = std::numeric_limits<float>::max();
    nx_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, kMaxCellsPerSide + 1);
    nz_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, kMaxCellsPerSide + 1);
    const float inv = 1.0f / cell_;
    start_.assign(static_cast<std::size_t>(nx_ * nz_) + 1, 0);
    cellOf_.resize(raw_.size());
    for (std::size_t k = 0; k < raw_.size(); ++k) {
        const int cx = std::clamp(static_cast<int>((raw_[k].x - minX_) * inv), 0, nx_ - 1);
        const int cz = std::clamp(static_cast<int>((raw_[k].z - minZ_) * inv), 0, nz_ - 1);
        cellOf_[k] = cz * nx_ + cx;
        ++start_[static_cast<std::size_t>(cellOf_[k]) + 1];
    }
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    entries_.resize(raw_.size());
    for (std::size_t k = 0; k < raw_.size(); ++k)
        entries_[static_cast<std::size_t>(start_[static_cast<std::size_t>(cellOf_[k])]++)] = raw_[k];
    for (std::size_t c = start_.size() - 1; c > 0; --c) start_[c] = start_[c - 1];
    start_[0] = 0;
}

int NearestMemberGrid::nearest(const Vec3& here, float hint) const {
    // A position the scan could not measure from finds no one either.
    if (entries_.empty() || !std::isfinite(here.x) || !std::isfinite(here.y) || !std::isfinite(here.z))
        return -1;
    // Nothing nearer than the crowd's box: start the search at its edge.
    const float gapX = std::max({minX_ - here.x, here.x - maxX_, 0.0f});
    const float gapZ = std::max({minZ_ - here.z, here.z - maxZ_, 0.0f});
    float reach = std::max({hint, gapX, gapZ, 1e-3f});
    const float inv = 1.0f / cell_;
    // Clamped before the conversion, so a reach grown huge stays a cell index.
    auto cellIndex = [&](float v, float lo, int n) {
        return static_cast<int>(std::clamp(std::floor((v - lo) * inv), 0.0f, static_cast<float>(n - 1)));
    };
    auto col = [&](float x) { return cellIndex(x, minX_, nx_); };
    auto row = [&](float z) { return cellIndex(z, minZ_, nz_); };
    for (;;) {
        int best = -1;
        float bestDistance = std::numeric_limits<float>::infinity();
        const int x0 = col(here.x - reach), x1 = col(here.x + reach);
        const int z0 = row(here.z - reach), z1 = row(here.z + reach);
        for (int z = z0; z <= z1; ++z)
            for (int e = start_[static_cast<std::size_t>(z * nx_ + x0)],
                     end = start_[static_cast<std::size_t>(z * nx_ + x1 + 1)];
                 e < end; ++e) {
                const Entry& m = entries_[static_cast<std::size_t>(e)];
                // The same arithmetic as measuring the member's position from the house.
                const Vec3 d = Vec3(m.x, m.y, m.z) - here;
                const float dist = std::sqrt(glm::dot(d, d));
                if (dist < bestDistance || (dist == bestDistance && m.index < best)) {
                    best = m.index;
                    bestDistance = dist;
                }
            }
        // Members outside the searched square are farther than `reach` on the ground alone.
        const bool whole = x0 == 0 && z0 == 0 && x1 == nx_ - 1 && z1 == nz_ - 1;
        if ((best >= 0 && bestDistance <= reach) || whole) return best;
        reach *= 2.0f;
    }
}

const NearestMemberGrid& NearestMembers::of(Scene& scene, const std::vector<GameObject*>& crowd) {
    NearestMembers* self = scene.system<NearestMembers>();
    if (!self) self = &scene.addSystem<NearestMembers>();
    // Within one physics step's component steps nothing moves the members or changes who is
    // protected (leaders recount their crowds, and members lose protection, in frame steps).
    const Time& t = scene.time();
    if (!self->built_ || self->frame_ != t.frameCount || self->stepTime_ != t.fixedTime ||
        self->crowdData_ != crowd.data() || self->crowdSize_ != crowd.size()) {
        self->grid_.build(crowd);
        self->built_ = true;
        self->frame_ = t.frameCount;
        self->stepTime_ = t.fixedTime;
        self->crowdData_ = crowd.data();
        self->crowdSize_ = crowd.size();
    }
    return self->grid_;
}

} // namespace throng
