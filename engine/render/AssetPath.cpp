/*
 * Checks a resource path by its text alone, without asking the file system, then joins it to the
 * asset directory and adds the extension where needed.
 */
#include "engine/render/AssetPath.h"

#include "engine/core/Resources.h"

namespace engine {

std::optional<std::string> AssetFile(const std::string& path, const std::string& extension) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return std::nullopt;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Only a whole segment counts: "a/../b" is refused, while "a..b" passes.
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
    start = end + 1;
  }
  std::string file = Resources::AssetDir() + "/" + path;
  bool hasExt = file.size() >= extension.size() && file.compare(file.size() - extension.size(), extension.size(), extension) == 0;
  return hasExt ? file : file + extension;
}

}  // namespace engine
