/*
 * Makes the audio components known by name and teaches Resources to turn a path such as
 * sounds/coin into an AudioClip read from a wav file under the assets folder.
 */
#include "engine/audio/Register.h"

#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"

namespace engine {

namespace {

// "sounds/coin" -> assets/sounds/coin.wav; paths that could leave the assets folder are refused.
std::string SoundFile(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return {};
  // Looks at one slash-separated part at a time and refuses only a part that is exactly "..":
  // "a/../b" is refused, "a..b/c" passes.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return {};
    start = end + 1;
  }
  std::string file = Resources::AssetDir() + "/" + path;
  // The length test comes first, since size() - 4 on a shorter string would wrap around.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".wav") != 0) file += ".wav";
  return file;
}

}  // namespace

void RegisterAudioComponents() {
  RegisterComponent<AudioSource>("AudioSource");
  RegisterComponent<AudioListener>("AudioListener");
  Resources::AddLoader<AudioClip>([](const std::string& path) -> std::shared_ptr<AudioClip> {
    std::string file = SoundFile(path);
    if (file.empty() || !std::filesystem::exists(file)) return nullptr;
    return AudioClip::FromWavFile(file);
  });
}

}  // namespace engine
