#pragma once
#include <string_view>
#include <vector>

namespace throng {
class Button;
class Scene;
} // namespace throng

namespace throng::render {

// The button Enter and a gamepad's A press: the first shown button (in creation order) whose
// object name starts with one of `names` (any case, so "Start" is no "Restart"); none
// otherwise, so that Enter never presses a button merely for being alone on screen.
Button* defaultButton(const Scene& scene, const std::vector<std::string_view>& names);

} // namespace throng::render
