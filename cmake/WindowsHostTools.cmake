# The context generator is a build-machine tool. A cross build takes it from
# LUMRA_HOST_TOOLS (the folder of a host build's orrel_codegen) when given;
# otherwise it builds one for the build machine itself, in host-tools/ of the
# build tree, and rebuilds it with every build so it follows its sources.
include_guard(GLOBAL)

if(LUMRA_HOST_TOOLS)
  return()
endif()

include(ExternalProject)
set(lumra_host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
set(lumra_host_codegen ${lumra_host_tools_dir}/orrel/codegen/orrel_codegen)

ExternalProject_Add(lumra_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${lumra_host_tools_dir}
  PREFIX ${CMAKE_BINARY_DIR}/host-tools-steps
  # A plain native configure: no toolchain file, the build machine's compiler.
  CMAKE_ARGS
    # The Linux presets' build type, whose warnings CI keeps at zero.
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DLUMRA_WITH_GTK=OFF
    -DLUMRA_WITH_TESTS=OFF
    -DLUMRA_WITH_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target orrel_codegen
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${lumra_host_codegen}
  INSTALL_COMMAND "")

# orrel_generate_context takes the generator from this variable; the path is
# the external build's output, so Ninja orders the generation after it.
set(ORREL_CODEGEN ${lumra_host_codegen} CACHE FILEPATH
    "The context generator, built for the build machine" FORCE)
