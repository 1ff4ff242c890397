# Runs the generator on a broken configuration; passes when it fails, and
# prints what it said so the test can match the message.
execute_process(
  COMMAND ${CODEGEN} --config ${CONFIG} --icon ${ICON} --script ${SCRIPT}
          --package-name x --namespace x --header-include <x.hpp>
          --out-header ${OUT}/x.hpp --out-source ${OUT}/x.cpp
  RESULT_VARIABLE result ERROR_VARIABLE message)
message("${message}")
if(result EQUAL 0)
  message(FATAL_ERROR "the generator accepted a broken configuration")
endif()
