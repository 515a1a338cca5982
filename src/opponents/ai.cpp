#include "opponents/ai.h"

#include "opponents/states.h"

namespace throng {

Ai::Ai() = default;
Ai::~Ai() = default;

} // namespace throng
