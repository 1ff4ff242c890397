# cmake -DSOURCE=<file> -DOUTPUT=<cpp> -DNAME=<identifier> -DNAMESPACE=<ns> -P embed_text.cmake
# Writes the file's bytes as a raw string literal. Split into pieces so no one
# literal grows past what every compiler accepts.
file(READ ${SOURCE} content)
set(delimiter "orrel_embed")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${SOURCE} contains the raw string delimiter )${delimiter}\"")
endif()
string(LENGTH "${content}" length)
set(pieces "")
set(offset 0)
set(step 8000)
while(offset LESS length)
  string(SUBSTRING "${content}" ${offset} ${step} piece)
  string(APPEND pieces "    R\"${delimiter}(${piece})${delimiter}\"\n")
  math(EXPR offset "${offset} + ${step}")
endwhile()
if(pieces STREQUAL "")
  set(pieces "    \"\"\n")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${SOURCE}; do not edit.
#include <string_view>

namespace ${NAMESPACE} {
namespace {
constexpr char ${NAME}_bytes[] =
${pieces};
}  // namespace
extern const std::string_view ${NAME};
const std::string_view ${NAME}{${NAME}_bytes, sizeof(${NAME}_bytes) - 1};
}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
