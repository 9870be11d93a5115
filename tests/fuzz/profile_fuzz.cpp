// Profile files come from outside (a player's disk, `drive --profile FILE`). Any bytes at the
// profile's path: reading them (`drive profile dump`) ends in values or a reason and leaves the
// folder exactly as it was; playing on them never crashes and loads what it says it loaded.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"

namespace {

namespace fs = std::filesystem;

std::string& Folder() {
  static std::string dir;
  return dir;
}

std::string ReadBytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() || e.is_directory();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsole(false);  // a damaged file logs a line per try
  std::string tmpl = (fs::temp_directory_path() / "drive-profile-fuzz-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  Folder() = buf.data();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Folder();
  const std::string file = dir + "/profile.db";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  {
    engine::SqlitePreferences read(file, engine::ProfileAccess::Read);
    if (read.opened() == !read.openError().empty()) std::abort();
    if (read.opened() && !read.readOnly()) std::abort();
    for (const std::string& key : read.Keys())
      if (!read.Contains(key) || read.KindOf(key) == engine::Preferences::Kind::None) std::abort();
  }
  if (ReadBytes(file) != bytes || FilesIn(dir) != 1) std::abort();  // reading wrote or made something
  {
    engine::SqlitePreferences play(file);
    play.SetInt("money", 7);
    play.Commit();
    if (play.opened() && !play.readOnly() && (!play.Flush() || play.GetInt("money") != 7)) std::abort();
  }
  engine::Log::ClearCapture();
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path(), ec);
  return 0;
}
