#pragma once

// Every asio header the client uses. GCC 12 warns that TSan does not model the fences in
// asio's handler code; the client only makes blocking calls, which never reach them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/error_code.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#pragma GCC diagnostic pop
