// Reading a file of outside data whole: within its limit, refusing what is not a regular file
// without waiting on it, and saying so when a read fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/core/BoundedRead.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(InputFiles, ReadWithinTheLimitOrSayWhyNot) {
  const std::string dir = testsupport::TempDir();
  std::ofstream(dir + "/ten.txt") << "0123456789";
  std::ofstream(dir + "/eleven.txt") << "0123456789A";
  std::ofstream{dir + "/empty.txt"};
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool ok;
    const char* says;  // the reason, or the text read
  };
  const Case cases[] = {
      {dir + "/ten.txt", true, "0123456789"},
      {dir + "/empty.txt", true, ""},
      {dir + "/eleven.txt", false, "larger than 10 bytes"},
      {"/dev/zero", false, "not a regular file"},  // endless
      {dir + "/fifo", false, "not a regular file"},  // would wait for a writer
      {dir, false, "not a regular file"},
      {"/proc/self/mem", false, "Input/output error"},  // a regular file whose read fails
      {dir + "/missing", false, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "stale", why;
    EXPECT_EQ(engine::ReadFileBounded(c.path, 10, text, why), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, c.says);
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
      EXPECT_EQ(text, "") << "nothing half-read is passed on";
    }
  }
}

}  // namespace
