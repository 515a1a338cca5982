#pragma once
#include <cstddef>
#include <functional>

namespace throng {

class Scene;

// Runs steps(begin, end) over the members [0, n) of one leader's crowd step: shared among the
// scene's workers for a large crowd, all on this thread otherwise. The steps may write only
// what belongs to the members of their range (their objects and components); whatever two
// members could share, a tag or an event, the caller does afterwards on this thread, so the
// outcome is the same on any number of threads.
void stepMembers(const Scene& scene, std::size_t n,
                 const std::function<void(std::size_t, std::size_t)>& steps);

} // namespace throng
