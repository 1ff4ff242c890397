/*
 * Runs lumra::run through orrel::run_main, whose result is the exit code.
 */
#include <orrel/thread.hpp>

#include "run.hpp"

namespace {

void program_main() { lumra::run(); }

}  // namespace

int main() { return orrel::run_main(program_main); }
