#include <orrel/thread.hpp>

#include "lib.hpp"

namespace {

void program_main() { lumra::run(); }

}  // namespace

int main() { return orrel::run_main(program_main); }
