// Sprites and GUI skins by resource path, read from the designer data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/ui/UiAssets.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// Points the designer data folder at a fresh directory for one test.
class AssetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir = testsupport::TempDir();
    const char* old = std::getenv("DRIVE_ASSETS");
    // Copied before setenv runs, since that call may invalidate the string getenv points at.
    saved = old ? old : "";
    // The environment belongs to the whole process, so TearDown has to put the old value back or
    // later tests would read from this directory.
    setenv("DRIVE_ASSETS", dir.c_str(), 1);
  }
  void TearDown() override {
    if (saved.empty()) unsetenv("DRIVE_ASSETS");
    else setenv("DRIVE_ASSETS", saved.c_str(), 1);
    UiTest::TearDown();
  }
  // Creates the parent folders and returns the full path; the caller writes the file itself.
  std::string Write(const std::string& relative) {
    std::string file = dir + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    return file;
  }
  std::string dir, saved;
};

TEST_F(AssetTest, SpriteFromAPictureUnderResources) {
  Texture picture(4, 2, Color::Blue());
  // One odd pixel in a corner shows the orientation: a vertical flip on the way through the PNG
  // would move it to (3, 0), a mirroring to (0, 1).
  picture.SetPixel(3, 1, Color::Red());
  ASSERT_TRUE(picture.SavePng(Write("resources/Previews/wheel_01.png")));

  auto sprite = Resources::Load<Sprite>("Previews/wheel_01");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->texture, nullptr);
  EXPECT_EQ(sprite->name, "wheel_01");
  EXPECT_EQ(sprite->texture->GetPixel(3, 1), Color::Red());
  EXPECT_EQ(Resources::Load<Sprite>("Previews/wheel_01"), sprite);  // loaded once

  Image* img = MakeImage("Preview", nullptr, {100, 100}, {10, 10});
  img->sprite = sprite;
  // Replaces the 10 x 10 rect with the picture's 4 x 2, which the corner differences below read
  // back as width and height.
  img->SetNativeSize();
  RunFrames(1);
  const DrawCommand& c = FrameDrawList().commands.at(0);
  EXPECT_EQ(c.texture, sprite->texture);
  EXPECT_EQ(c.corners[2].x - c.corners[1].x, 4);
  EXPECT_EQ(c.corners[0].y - c.corners[1].y, 2);
}

TEST_F(AssetTest, SkinFileOverTheBuiltInSkin) {
  // Sets only part of the box style, so the label padding checked below has to come from the
  // built-in skin.
  std::ofstream(Write("Skins/Dark.guiskin")) << R"({ "box": { "fontSize": 10, "textColor": "#00FF00" } })";
  // A list where a number belongs: the load gives null and logs an error with the skin's path.
  std::ofstream(Write("Skins/Broken.guiskin")) << R"({ "box": { "fontSize": [] } })";
  auto skin = Resources::Load<GuiSkin>("Skins/Dark");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->box.fontSize, 10);
  EXPECT_EQ(skin->label.padding.left, GuiSkin::BuiltIn().label.padding.left);
  EXPECT_EQ(Resources::Load<GuiSkin>("Skins/Broken"), nullptr);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Skins/Broken"));
  EXPECT_EQ(Resources::Load<GuiSkin>("Skins/Absent"), nullptr);
}

TEST_F(UiTest, AssetPathsThatLeaveTheAssetFolderAreRefused) {
  // In turn: a step up, an absolute path, a path that only leaves after going down (a/../../b
  // comes to ../b), and a backslash. The loaders are called directly, not through Resources.
  for (const char* bad : {"../secret", "/etc/passwd", "a/../../b", "a\\b"}) {
    EXPECT_EQ(LoadSprite(bad), nullptr) << bad;
    EXPECT_EQ(LoadGuiSkin(bad), nullptr) << bad;
  }
  // A sprite whose picture is missing still loads, as a plain rectangle, and says so.
  auto plain = Resources::Load<Sprite>("Missing/none_here");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->texture, nullptr);
  EXPECT_EQ(plain->name, "none_here");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Missing/none_here"));
}

}  // namespace
}  // namespace uitest
