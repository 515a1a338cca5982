#pragma once
// Misuse of the engine that it refuses or ignores (a parenting cycle, a sequence started on an
// inactive object, a destroyed object reached through a Ref) is a bug in the caller, so it is
// reported rather than swallowed: debug builds stop at it with the message, release builds
// write the message to stderr and carry on as they always did. A test that exercises the
// tolerated path on purpose puts a handler of its own in place and expects the message.
#include <string_view>

namespace throng {

using MisuseHandler = void (*)(std::string_view message);

void reportMisuse(std::string_view message);
// Puts a handler in place (null: the default one) and returns the one it replaces.
MisuseHandler setMisuseHandler(MisuseHandler handler);

} // namespace throng
