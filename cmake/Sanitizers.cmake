if(LUMRA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMRA_SANITIZE STREQUAL "thread")
  # asio uses std::atomic_thread_fence, which TSan does not model; GCC warns
  # about it in every file that includes asio. The warning is about the tool,
  # not our code, so it must not fail the build.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-error=tsan -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(LUMRA_SANITIZE STREQUAL "fuzzer")
  # Coverage for libFuzzer in every library; the fuzz targets alone link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT LUMRA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMRA_SANITIZE must be '', 'address', 'thread' or 'fuzzer'")
endif()
