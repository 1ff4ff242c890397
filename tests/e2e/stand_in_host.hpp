#pragma once

// What the shell's stand-in programs (the e2e shell host, the bridge
// benchmark's host) share: a hand-built context, and how a command is
// answered and its arguments read.

#include <orrel/app.hpp>
#include <orrel/context.hpp>
#include <orrel/command.hpp>
#include <string>

namespace stand_in {

// Product "Lumra", identifier "com.tolvanic.lumra", one 1200x800 window with
// `title`, the page from the development server, the shell's global script
// and no permissions beyond the core's.
orrel::AppContext context(std::string title);

// Settles the page's call with `outcome`.
void answer(orrel::CommandRequest& request, orrel::InvokeOutcome outcome);

// The text argument `key`, or an empty text when the call has none.
std::string text_arg(const orrel::CommandRequest& request, const char* key);

// Runs the shell with `handler` until the program ends; a run that fails panics.
void run(orrel::CommandHandler handler, orrel::AppContext context);

}  // namespace stand_in
