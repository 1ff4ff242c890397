# The WebView2 SDK for the Windows build: Microsoft's package, one pinned
# version, fetched with the .NET SDK into the build tree when CMake configures
# and refused unless its SHA-512 is the one recorded here. Gives the target
# lumra_webview2_sdk (its headers, used as they are) and the variable
# LUMRA_WEBVIEW2_LOADER_DLL (the x64 loader the program loads at run time).
include_guard(GLOBAL)

set(LUMRA_WEBVIEW2_VERSION 1.0.4314.35)
set(LUMRA_WEBVIEW2_SHA512
  70e6a256a3f7066407327c46a59cc034cdb6b545e0c9cae2b322478c818dcc868cb26f225e3ecac7e71e620f916d8c09b734f4d3da9f7054e872f54b63e7a433)

find_program(LUMRA_DOTNET dotnet)
if(NOT LUMRA_DOTNET)
  # NOTICE prints the line as it is; the error's own text would be rewrapped.
  message(NOTICE "lumra: the windows preset needs the .NET SDK (dotnet) to fetch the WebView2 "
    "SDK; install it, or leave the preset out (LUMRA_PRESETS=\"linux linux-asan linux-tsan fuzz\")")
  message(FATAL_ERROR "dotnet not found")
endif()

set(sdk_work ${CMAKE_BINARY_DIR}/webview2-sdk)
set(sdk_packages ${sdk_work}/packages)
set(sdk_root ${sdk_packages}/microsoft.web.webview2/${LUMRA_WEBVIEW2_VERSION})
set(sdk_nupkg ${sdk_root}/microsoft.web.webview2.${LUMRA_WEBVIEW2_VERSION}.nupkg)

if(NOT EXISTS ${sdk_nupkg})
  message(STATUS "Fetching the WebView2 SDK ${LUMRA_WEBVIEW2_VERSION}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/webview2/webview2-sdk.csproj
    ${sdk_work}/webview2-sdk.csproj COPYONLY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
            ${LUMRA_DOTNET} restore ${sdk_work}/webview2-sdk.csproj --packages ${sdk_packages}
            -p:WebView2Version=${LUMRA_WEBVIEW2_VERSION} --nologo
    RESULT_VARIABLE restored
    OUTPUT_VARIABLE restore_output
    ERROR_VARIABLE restore_output)
  if(NOT restored EQUAL 0 OR NOT EXISTS ${sdk_nupkg})
    message(FATAL_ERROR "lumra: fetching the WebView2 SDK package ${LUMRA_WEBVIEW2_VERSION} "
      "failed:\n${restore_output}")
  endif()
endif()

file(SHA512 ${sdk_nupkg} sdk_hash)
if(NOT sdk_hash STREQUAL LUMRA_WEBVIEW2_SHA512)
  file(REMOVE_RECURSE ${sdk_root})
  message(FATAL_ERROR "lumra: the WebView2 SDK package ${LUMRA_WEBVIEW2_VERSION} has SHA-512 "
    "${sdk_hash}, not the recorded ${LUMRA_WEBVIEW2_SHA512}; refusing it")
endif()

set(LUMRA_WEBVIEW2_LOADER_DLL ${sdk_root}/build/native/x64/WebView2Loader.dll)
if(NOT EXISTS ${LUMRA_WEBVIEW2_LOADER_DLL})
  message(FATAL_ERROR "lumra: the WebView2 SDK package has no ${LUMRA_WEBVIEW2_LOADER_DLL}")
endif()

set(LUMRA_WEBVIEW2_OPTIONS_HEADER ${sdk_root}/build/native/include/WebView2EnvironmentOptions.h)

add_library(lumra_webview2_sdk INTERFACE)
target_include_directories(lumra_webview2_sdk SYSTEM INTERFACE
  ${CMAKE_CURRENT_LIST_DIR}/webview2/compat ${sdk_root}/build/native/include)
