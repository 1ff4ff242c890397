#pragma once

// The process entry's one need, kept apart from lib.hpp so that main.cpp
// compiles without the shell's command and context types.

namespace lumra {

// The start function; returns only when run_app returns success.
void run();

}  // namespace lumra
