#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/audio/Register.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/ui/Register.h"
#include "game/Boot.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "game/garage/content/GarageContent.h"
#include "game/world/CarSpawn.h"
#include "game/world/Presentation.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/VehicleController.h"

namespace testsupport {
namespace {
// Removed at exit: temporary files outlive the test that made them, never the process.
std::vector<std::string> g_tempDirs;
struct RemoveTempDirs {
  ~RemoveTempDirs() {
    for (auto& d : g_tempDirs) {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  }
} g_removeTempDirs;
}  // namespace

void RegisterEngineLayers() {
  engine::RegisterRenderComponents();
  engine::RegisterAudioComponents();
  engine::RegisterUiComponents();
  engine::RegisterPhysicsComponents();
}

void EngineTest::SetUp() {
  engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  engine::Log::ClearCapture();
  engine_ = std::make_unique<engine::Engine>();
  engine_->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));  // a fresh profile per test
  runner_ = std::make_unique<engine::HeadlessRunner>(*engine_);
  Register();
  engine::SceneManager::Register("Test", UnusedBuildIndex(), [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Test");
}

void EngineTest::Register() { RegisterEngineLayers(); }

void EngineTest::TearDown() {
  runner_.reset();
  engine_.reset();
}

void GameTest::Register() {
  EngineTest::Register();
  game::RegisterGame();
  RegisterStandInCars();
}

engine::Object* BuildStandInCar(engine::Scene& s, engine::Object* parent, const std::string& name, float maxSpeed) {
  platform::CarBuild b;
  b.name = name;
  b.colliderName = "Collider";
  b.sound = false;
  engine::Object* car = platform::BuildCar(s, b, parent);
  car->FindChild("Collider")->SetTag("Player");
  car->transform().SetLocalPosition({0, 0, 0});
  engine::Object* exterior = s.CreateObject("Exterior", car);
  engine::Object* interior = s.CreateObject("Interior", car);
  interior->SetActive(false);
  if (auto* c = car->GetComponent<platform::VehicleController>()) c->maxSpeed = maxSpeed;
  for (const char* type : {"NetworkObject", "WheelMapController", "CarCustomizationMap", "NavigatorPlayer", "SwitchInterior"})
    car->AddComponentByName(type);
  car->GetComponent<game::CarCustomizationMap>()->m_MyCarMaterial = std::make_shared<engine::Material>(name + " Paint");
  auto* sw = car->GetComponent<game::SwitchInterior>();
  sw->Interior = interior;
  sw->Exterior = exterior;
  return car;
}

void RegisterStandInCars() {
  float top = 150;
  for (const std::string& name : game::content::GarageCarNames()) {
    const std::string path = "NetVehicles/" + name;
    top += 10;
    if (engine::Resources::LoadTemplate(path)) continue;  // the game's own car builder made it
    engine::Resources::RegisterTemplate(path, [name, top](engine::Scene& s, engine::Object* parent) {
      return BuildStandInCar(s, parent, name, top);
    });
  }
}

int UnusedBuildIndex() {
  int index = 900;
  while (!engine::SceneManager::NameOf(index).empty()) ++index;
  return index;
}

std::string Fixture(const std::string& relative) { return std::string(DRIVE_TEST_FIXTURES) + "/" + relative; }

std::string TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "drive-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  std::string dir = made ? made : tmpl;
  g_tempDirs.push_back(dir);
  return dir;
}

}  // namespace testsupport
