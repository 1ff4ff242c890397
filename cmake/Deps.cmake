find_package(Threads REQUIRED)

# asio and nlohmann/json are header only. For the mingw cross build the host's
# /usr/include must not be on the path (glibc headers), so we point at a
# folder that holds only links to these two libraries.
if(CMAKE_CROSSCOMPILING)
  set(LUMRA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${LUMRA_HOST_HEADERS})
  foreach(entry asio asio.hpp nlohmann)
    if(NOT EXISTS ${LUMRA_HOST_HEADERS}/${entry})
      file(CREATE_LINK /usr/include/${entry} ${LUMRA_HOST_HEADERS}/${entry} SYMBOLIC)
    endif()
  endforeach()
  set(LUMRA_HEADER_ONLY_DIR ${LUMRA_HOST_HEADERS})
else()
  if(NOT EXISTS /usr/include/asio.hpp)
    message(FATAL_ERROR "standalone asio not found: run scripts/setup")
  endif()
  set(LUMRA_HEADER_ONLY_DIR "")
endif()

add_library(lumra_asio INTERFACE)
target_compile_definitions(lumra_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(LUMRA_HEADER_ONLY_DIR)
  target_include_directories(lumra_asio SYSTEM INTERFACE ${LUMRA_HEADER_ONLY_DIR})
endif()
target_link_libraries(lumra_asio INTERFACE Threads::Threads)
if(WIN32)
  target_compile_definitions(lumra_asio INTERFACE _WIN32_WINNT=0x0601)
  target_link_libraries(lumra_asio INTERFACE ws2_32 mswsock)
endif()

add_library(lumra_json INTERFACE)
if(LUMRA_HEADER_ONLY_DIR)
  target_include_directories(lumra_json SYSTEM INTERFACE ${LUMRA_HEADER_ONLY_DIR})
endif()

if(LUMRA_WITH_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest as sources; build it for the target.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # googletest's own CMake defines the GTest:: aliases.
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)
endif()

if(LUMRA_WITH_GTK AND NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
endif()
