/*
 * Checks that building a context from a configuration with an unparsable version or address throws
 * orrel::Panic. The panic carries the parse error text and the caller's source location. The
 * #undef after each include drops the build_app_context name that header defines, so both headers
 * can be included. The call is written in parentheses, which stops a function-like macro from
 * expanding.
 */
#include <gtest/gtest.h>

#include <bad_version/app_context.hpp>
#undef build_app_context
#include <bad_address/app_context.hpp>
#undef build_app_context

#include <orrel/error.hpp>

namespace {

// The builder's panic carries the caller's place, so the report names the
// line that asked for the context.
template <class Build>
void expect_panic(Build build, const std::string& message) {
  // The location is captured here and passed in, so the panic's where() must name this line and
  // file.
  const auto here = std::source_location::current();
  try {
    build(here);
    // This line is reached only if the builder returned normally.
    ADD_FAILURE() << "the builder did not fail";
  } catch (const orrel::Panic& panic) {
    EXPECT_EQ(panic.message(), message);
    EXPECT_EQ(panic.where().line(), here.line());
    EXPECT_STREQ(panic.where().file_name(), here.file_name());
  }
}

TEST(ContextFailure, VersionThatDoesNotParse) {
  expect_panic([](std::source_location at) { return (bad_version::build_app_context)(at); },
               "unexpected error result: Error(\"unexpected end of input while parsing patch "
               "version number\")");
}

TEST(ContextFailure, AddressThatDoesNotParse) {
  expect_panic([](std::source_location at) { return (bad_address::build_app_context)(at); },
               "unexpected error result: InvalidPort");
}

}  // namespace
