#pragma once

namespace throng {
class Button;
class Scene;
} // namespace throng

namespace throng::render {

// The button Enter and a gamepad's A press: the first shown button (in creation order) named
// like a start, collect, next or continue control; else the only shown button; else none.
Button* defaultButton(const Scene& scene);

} // namespace throng::render
