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

int NearestMemberGrid::nearest(const Vec3& here) const {
    // A position the scan could not measure from finds no one either.
    if (entries_.empty() || !std::isfinite(here.x) || !std::isfinite(here.y) || !std::isfinite(here.z))
        return -1;
    // Rings of cells round the cell nearest to the house, until no unvisited cell can hold a
    // member as near as the best so far (or nearer by a tie: the search goes on while the
    // best is not strictly nearer than every unvisited cell).
    const float inv = 1.0f / cell_;
    auto cellIndex = [&](float v, float lo, int n) {
        return static_cast<int>(std::clamp(std::floor((v - lo) * inv), 0.0f, static_cast<float>(n - 1)));
    };
    const int cx = cellIndex(here.x, minX_, nx_), cz = cellIndex(here.z, minZ_, nz_);
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    auto visitCell = [&](int x, int z) {
        const auto c = static_cast<std::size_t>(z * nx_ + x);
        for (int e = start_[c], end = start_[c + 1]; e < end; ++e) {
            const Entry& m = entries_[static_cast<std::size_t>(e)];
            // The same arithmetic as measuring the member's position from the house.
            const Vec3 d = Vec3(m.x, m.y, m.z) - here;
            const float dist = std::sqrt(glm::dot(d, d));
            if (dist < bestDistance || (dist == bestDistance && m.index < best)) {
                best = m.index;
                bestDistance = dist;
            }
        }
    };
    for (int k = 0;; ++k) {
        const int x0 = cx - k, x1 = cx + k, z0 = cz - k, z1 = cz + k;
        for (int z = std::max(z0, 0); z <= std::min(z1, nz_ - 1); ++z) {
            if (z == z0 || z == z1) {
                for (int x = std::max(x0, 0); x <= std::min(x1, nx_ - 1); ++x) visitCell(x, z);
            } else {
                if (x0 >= 0) visitCell(x0, z);
                if (x1 < nx_ && x1 != x0) visitCell(x1, z);
            }
        }
        // Every unvisited cell lies in a strip of the grid beside the visited square: a member
        // there is at least as far as that strip.
        const float gx0 = minX_, gx1 = minX_ + static_cast<float>(nx_) * cell_;
        const float gz0 = minZ_, gz1 = minZ_ + static_cast<float>(nz_) * cell_;
        auto away = [&](float lx, float hx, float lz, float hz) {
            const float dx = std::max({lx - here.x, here.x - hx, 0.0f});
            const float dz = std::max({lz - here.z, here.z - hz, 0.0f});
            return std::sqrt(dx * dx + dz * dz);
        };
        float beyond = std::numeric_limits<float>::infinity();
        bool more = false;
        if (x0 > 0)
            beyond = std::min(beyond, away(gx0, minX_ + static_cast<float>(x0) * cell_, gz0, gz1)),
            more = true;
        if (x1 < nx_ - 1)
            beyond = std::min(beyond, away(minX_ + static_cast<float>(x1 + 1) * cell_, gx1, gz0, gz1)),
            more = true;
        if (z0 > 0)
            beyond = std::min(beyond, away(gx0, gx1, gz0, minZ_ + static_cast<float>(z0) * cell_)),
            more = true;
        if (z1 < nz_ - 1)
            beyond = std::min(beyond, away(gx0, gx1, minZ_ + static_cast<float>(z1 + 1) * cell_, gz1)),
            more = true;
        // A thousandth of a unit spare for the rounding of cell edges against cell indexes.
        if (!more || (best >= 0 && bestDistance < beyond - 1e-3f)) return best;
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
