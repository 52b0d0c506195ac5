#pragma once
// The status line of an HTTP response ("HTTP/1.1 404 Not Found"), as sent by the server.

#include <cstddef>
#include <optional>
#include <string>

/// The status code and reason ("404 Not Found") of a status line, without the protocol version and the line
/// break; nothing when the line is not a status line (it must begin with "HTTP/" and carry a 3-digit code).
std::optional<std::string> ParseHttpStatusLine(const char* line, size_t length);
