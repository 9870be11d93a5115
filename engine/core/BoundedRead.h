#pragma once
// Reading a file of outside data (a script, settings) whole, within a size limit: the file must
// be a regular file (a FIFO or a device is refused at once, never waited on), at most limit
// bytes are read plus one to tell a file that is too large, and a read error is an error, not
// an empty text.
#include <cstddef>
#include <string>

namespace engine {

// True with the text in out; false with why ("not a regular file", "larger than 16 MiB",
// "Input/output error").
bool ReadFileBounded(const std::string& path, size_t limit, std::string& out, std::string& why);

}  // namespace engine
