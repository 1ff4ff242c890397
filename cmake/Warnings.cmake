# Strict warnings for the project's own targets only; third-party headers come
# in as SYSTEM includes so their warnings do not fail the build.
add_library(lumra_warnings INTERFACE)
target_compile_options(lumra_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
# The sources silence GCC-only warnings by name (-Wtsan); clang, used for the
# fuzz targets, does not know those names.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(lumra_warnings INTERFACE -Wno-unknown-warning-option)
endif()
