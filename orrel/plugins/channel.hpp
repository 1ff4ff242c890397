#pragma once

#include <orrel/command.hpp>
#include <string_view>

namespace orrel {

inline constexpr std::string_view channel_plugin_name = "__ORREL_CHANNEL__";
// The request header that names the channel to fetch from.
inline constexpr std::string_view channel_id_header = "Orrel-Channel-Id";

// The channel-data fetch ("fetch"). No channel is ever opened, so every
// fetch is answered with an error naming the channel.
bool handle_channel_command(std::string_view command, CommandRequest request);

}  // namespace orrel
