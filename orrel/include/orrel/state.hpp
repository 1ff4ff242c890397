#pragma once

namespace orrel {

// The shell's managed state, shared with every command message. The
// application registers none, so it holds nothing yet.
class StateManager {};

}  // namespace orrel
