# The Windows executable's header settings and its resources.
include_guard(GLOBAL)

# lumra_windows_gui_executable(<target>)
# A 64-bit program of the graphical subsystem (no console), for Windows 6.0
# and later; main thread stack and heap 1 MiB reserved, 4 KiB committed;
# relocatable with base relocations and a high-entropy address space,
# no-execute compatible, terminal-server aware.
function(lumra_windows_gui_executable target)
  target_link_options(${target} PRIVATE
    "LINKER:--subsystem,windows:6.0"
    "LINKER:--major-os-version,6"
    "LINKER:--minor-os-version,0"
    "SHELL:-Xlinker --stack=1048576,4096"
    "SHELL:-Xlinker --heap=1048576,4096"
    "LINKER:--dynamicbase"
    "LINKER:--high-entropy-va"
    "LINKER:--nxcompat"
    "LINKER:--tsaware")
endfunction()

# Refuses a text that cannot stand inside a resource script's string.
function(lumra_rc_text_check name value)
  if(value MATCHES "[\"\\\\]")
    message(FATAL_ERROR "lumra: the ${name} \"${value}\" cannot go into the version block")
  endif()
endfunction()

# lumra_windows_resources(<target> CONFIG <app.json> ICON <file.ico>
#                         MANIFEST <file> TEMPLATE <file.rc.in>)
# The version block, icon group and manifest, made from the configuration
# when CMake configures (a change to the configuration configures again).
# Text versions are the top-level project's version; the numeric ones are
# the configuration's version with a fourth part 0; the company is the
# identifier's second label.
function(lumra_windows_resources target)
  cmake_parse_arguments(R "" "CONFIG;ICON;MANIFEST;TEMPLATE" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${R_CONFIG} ${R_TEMPLATE})
  file(READ ${R_CONFIG} config_text)
  string(JSON product GET "${config_text}" product name)
  string(JSON version GET "${config_text}" product version)
  string(JSON identifier GET "${config_text}" product identifier)

  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)([-+].*)?$")
    message(FATAL_ERROR "lumra: version \"${version}\" in ${R_CONFIG} is not MAJOR.MINOR.PATCH")
  endif()
  set(numeric "")
  foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    if(part GREATER 65535)
      message(FATAL_ERROR "lumra: version \"${version}\": each part must fit 16 bits")
    endif()
    string(APPEND numeric "${part},")
  endforeach()
  string(APPEND numeric "0")

  string(REPLACE "." ";" labels "${identifier}")
  list(LENGTH labels label_count)
  if(label_count LESS 2)
    message(FATAL_ERROR "lumra: identifier \"${identifier}\" has no second label for the company")
  endif()
  list(GET labels 1 company)

  foreach(checked product company)
    lumra_rc_text_check(${checked} "${${checked}}")
  endforeach()
  set(LUMRA_RC_COMPANY "${company}")
  set(LUMRA_RC_PRODUCT "${product}")
  set(LUMRA_RC_TEXT_VERSION "${CMAKE_PROJECT_VERSION}")
  set(LUMRA_RC_NUMERIC_VERSION "${numeric}")
  set(LUMRA_RC_ICON "${R_ICON}")
  set(LUMRA_RC_MANIFEST "${R_MANIFEST}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${R_TEMPLATE} ${script} @ONLY)

  target_sources(${target} PRIVATE ${script})
  # windres reports no dependencies of its own.
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${R_ICON};${R_MANIFEST}")
endfunction()

# lumra_windows_manifest(<target> MANIFEST <file>)
# The manifest alone, for test programs that import from the common controls.
function(lumra_windows_manifest target)
  cmake_parse_arguments(R "" "MANIFEST" "" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT "1 24 \"${R_MANIFEST}\"\n")
  target_sources(${target} PRIVATE ${script})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${R_MANIFEST}")
endfunction()
