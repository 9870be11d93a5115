#pragma once
// Turns a resource path ("materials/CarBody") into a file below the designer data folder,
// refusing anything that could step outside it.
#include <optional>
#include <string>

namespace engine {

// The file for a resource path with the given extension (".json"), or nothing when the path is
// empty, absolute, holds a ".." segment, a backslash or a NUL. A path that already ends in the
// extension keeps it.
std::optional<std::string> AssetFile(const std::string& resourcePath, const std::string& extension);

}  // namespace engine
