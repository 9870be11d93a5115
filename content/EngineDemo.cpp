/*
 * Builds a small interactive scene in code and registers its builder with the scene manager by
 * name. Assemble creates the world first, then the canvas, and connects the two through one
 * controller component. Button and slider events call that controller, which changes the cube's
 * material or the spinner's speed and then rewrites the status text. The spin speed is kept only
 * in the spinner, so the label reads it back from there.
 */
#include "content/EngineDemo.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"

namespace content {

namespace {

using namespace engine;

// Turns its object about the vertical axis; the slider sets the speed.
class DemoSpinner : public Component {
 public:
  // Scaling by the frame time keeps the speed independent of the frame rate: at 45 degrees per
  // second a frame of 0.02 s turns the object by 0.9 degrees. World space keeps the axis upright
  // however the object is tilted.
  float degreesPerSecond = 45;
  void OnFrame() override { transform().Rotate(kUp, degreesPerSecond * Time::deltaTime(), Space::World); }
};

// The demo's glue: the button recolours the cube (its own material copy) with a click sound,
// the slider sets the spin, and the label tells both.
class DemoController : public Component {
 public:
  // Assemble fills these references after adding the component, the status text last. The methods
  // test each one before use, so a missing target skips its own step and the rest still runs.
  Ref<MeshRenderer> cube;
  Ref<DemoSpinner> spinner;
  Ref<Text> status;
  Ref<AudioSource> sound;
  std::shared_ptr<AudioClip> click = AudioClip::Tone("click", 880, 0.08f, 0.4f);

  void ChangeColor() {
    static const std::pair<const char*, Color> kPalette[] = {
        {"red", {0.85f, 0.15f, 0.12f, 1}}, {"orange", {0.95f, 0.55f, 0.1f, 1}}, {"yellow", {0.95f, 0.85f, 0.2f, 1}},
        {"green", {0.2f, 0.7f, 0.3f, 1}},  {"blue", {0.2f, 0.4f, 0.9f, 1}},     {"purple", {0.6f, 0.3f, 0.8f, 1}}};
    // The index advances before it is used, so the first click gives orange, not red. After
    // purple, (5 + 1) % 6 returns to red.
    index_ = (index_ + 1) % std::size(kPalette);
    if (cube) cube->material()->SetColor(kPalette[index_].second);
    colorName_ = kPalette[index_].first;
    if (sound) sound->PlayOneShot(click);
    Refresh();
  }
  // Called with the slider's value in degrees per second. The speed is stored before Refresh,
  // because the label takes its number from the spinner.
  void SetSpeed(float degrees) {
    if (spinner) spinner->degreesPerSecond = degrees;
    Refresh();
  }
  void OnStart() override { Refresh(); }

 private:
  void Refresh() {
    if (!status) return;
    char line[96];
    // The speed is rounded to a whole number, so 44.6 shows as 45. snprintf cuts off text that
    // would not fit the buffer and still ends it with a null.
    std::snprintf(line, sizeof line, "Colour: %s\nSpin: %.0f deg/s", colorName_, spinner ? spinner->degreesPerSecond : 0.0f);
    status->text = line;
  }
  // The starting index and name describe the cube as Assemble paints it; change the palette's
  // first entry, this name and the cube's colour together, or the label is wrong until the first
  // click.
  size_t index_ = 0;
  // Points at string literals, which live as long as the program, so no copy is needed.
  const char* colorName_ = "red";
};

// Gives each object a material of its own, named after it, and returns the renderer so that the
// caller can reach the object and add more components.
MeshRenderer* Primitive(Scene& s, const std::string& name, const char* mesh, Vec3 position, Color color,
                        Vec3 scale = {1, 1, 1}) {
  Object* o = s.CreateObject(name);
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->sharedMaterials = {std::make_shared<Material>(name + " Material", color)};
  o->transform().SetPosition(position);
  o->transform().SetLocalScale(scale);
  return r;
}

// A rect on the canvas, placed from the canvas's bottom-left corner in canvas units.
RectTransform* Rect(Scene& s, const std::string& name, Object* parent, Vec2 centre, Vec2 size) {
  Object* o = s.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = centre;
  rt->sizeDelta = size;
  return rt;
}

// A rect filling its parent.
RectTransform* Fill(Scene& s, const std::string& name, Object* parent) {
  auto* rt = s.CreateObject(name, parent)->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return rt;
}

// The text goes on a child that fills the parent, so its alignment works against the parent's
// whole area.
Text* Label(Scene& s, Object* parent, const std::string& text, int size, TextAlign align, Color color) {
  auto* t = Fill(s, "Text", parent)->object().AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->color = color;
  // The text covers its whole parent, so as a raycast target it would lie over the button it
  // labels.
  t->raycastTarget = false;
  return t;
}

// The order matters: the cube and spinner must exist before the controller refers to them, and the
// controller before the listeners capture it.
void Assemble(Scene& s) {
  // The world.
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = {0.45f, 0.62f, 0.85f, 1};
  cam->transform().SetPosition({0, 4.5f, -11});
  cam->transform().LookAt({0, 1, 0});
  Object* sun = s.CreateObject("Sun");
  auto* light = sun->AddComponent<Light>();
  light->intensity = 0.9f;
  sun->transform().SetEulerAngles({50, -35, 0});

  Primitive(s, "Ground", "plane", {0, 0, 0}, {0.42f, 0.5f, 0.4f, 1}, {3, 1, 3});
  // Same colour as palette entry 0. At 1.6 units tall and centred at y 1, the cube hovers 0.2
  // above the ground.
  MeshRenderer* cube = Primitive(s, "Demo Cube", "box", {0, 1, 0}, {0.85f, 0.15f, 0.12f, 1}, {1.6f, 1.6f, 1.6f});
  auto* spinner = cube->object().AddComponent<DemoSpinner>();
  Primitive(s, "Crate Left", "box", {-4, 0.5f, 2}, {0.7f, 0.5f, 0.3f, 1});
  Primitive(s, "Crate Right", "box", {4, 0.75f, 3}, {0.3f, 0.35f, 0.6f, 1}, {1.5f, 1.5f, 1.5f});
  Primitive(s, "Pillar", "cylinder", {-2.5f, 1, 5}, {0.85f, 0.85f, 0.8f, 1});
  Primitive(s, "Barrel", "cylinder", {2.5f, 0.5f, -1}, {0.9f, 0.6f, 0.1f, 1}, {0.8f, 0.5f, 0.8f});
  Primitive(s, "Ball", "sphere", {-3, 0.6f, -1.5f}, {0.9f, 0.9f, 0.95f, 1}, {1.2f, 1.2f, 1.2f});
  Primitive(s, "Glass Ball", "sphere", {1.8f, 0.5f, 2.5f}, {0.3f, 0.8f, 0.9f, 0.5f});
  Object* fountain = s.CreateObject("Fountain");
  // This is the top of the right crate: centre 0.75 plus half its height of 1.5. The pitch of -90
  // degrees turns the object's forward axis to the vertical.
  fountain->transform().SetPosition({4, 1.5f, 3});
  fountain->transform().SetEulerAngles({-90, 0, 0});
  auto* sparks = fountain->AddComponent<ParticleSystem>();
  sparks->startColor = {1, 0.85f, 0.3f, 1};
  sparks->startSpeed = 3;
  sparks->gravityModifier = 0.5f;
  sparks->rateOverTime = 40;
  sparks->startSize = 0.12f;

  // The canvas: a button, a slider and a label, laid out for 1920 x 1080 and scaled to the screen.
  Object* canvasObj = s.CreateObject("Demo Canvas");
  canvasObj->AddComponent<RectTransform>();
  canvasObj->AddComponent<Canvas>();
  auto* controller = canvasObj->AddComponent<DemoController>();
  controller->sound = canvasObj->AddComponent<AudioSource>();
  controller->cube = cube;
  controller->spinner = spinner;

  // Spans x 210 to 1710 and y 25 to 195 on the canvas. Its children are placed from its own
  // corner, so their y of 85 is the middle of its 170 height.
  RectTransform* panel = Rect(s, "Panel", canvasObj, {960, 110}, {1500, 170});
  panel->object().AddComponent<Image>()->color = {0.08f, 0.1f, 0.14f, 0.75f};

  RectTransform* buttonRect = Rect(s, "ChangeColor", &panel->object(), {220, 85}, {340, 110});
  buttonRect->anchorMin = buttonRect->anchorMax = {0, 0};
  buttonRect->object().AddComponent<Image>()->color = {0.95f, 0.95f, 0.95f, 1};
  auto* button = buttonRect->object().AddComponent<Button>();
  button->colors.normalColor = {0.25f, 0.55f, 0.95f, 1};
  button->colors.highlightedColor = {0.35f, 0.65f, 1, 1};
  button->colors.pressedColor = {0.15f, 0.4f, 0.75f, 1};
  Label(s, &buttonRect->object(), "Change colour", 40, TextAlign::MiddleCenter, Color::White());
  // Captures a plain pointer, so the controller must outlive the button's events; it sits on the
  // canvas object, an ancestor of the button.
  button->onClick.AddListener([controller] { controller->ChangeColor(); });

  RectTransform* sliderRect = Rect(s, "Spin Speed", &panel->object(), {740, 85}, {520, 36});
  sliderRect->object().AddComponent<Image>()->color = {0.3f, 0.32f, 0.36f, 1};
  auto* slider = sliderRect->object().AddComponent<Slider>();
  // The fill and the handle each get an area covering the whole slider, so both are laid out
  // against the same span.
  RectTransform* fillArea = Fill(s, "Fill Area", &sliderRect->object());
  RectTransform* fill = Fill(s, "Fill", &fillArea->object());
  fill->object().AddComponent<Image>()->color = {0.3f, 0.8f, 0.45f, 1};
  RectTransform* handleArea = Fill(s, "Handle Slide Area", &sliderRect->object());
  RectTransform* handle = Fill(s, "Handle", &handleArea->object());
  handle->sizeDelta = {36, 30};
  handle->object().AddComponent<Image>()->color = Color::White();
  slider->fillRect = fill;
  slider->handleRect = handle;
  slider->maxValue = 360;
  // Starts the slider at the spinner's own speed so the two agree. The listener is added
  // afterwards, so this call does not reach SetSpeed while the status text is still unset.
  slider->SetValueWithoutNotify(spinner->degreesPerSecond);
  slider->onValueChanged.AddListener([controller](float v) { controller->SetSpeed(v); });

  RectTransform* statusRect = Rect(s, "Status", &panel->object(), {1260, 85}, {400, 130});
  // Starts empty; the controller's OnStart writes the first text through Refresh.
  controller->status = Label(s, &statusRect->object(), "", 30, TextAlign::MiddleLeft, Color::White());

  // Spans y 980 to 1060, which leaves 20 units below the top of the 1080 layout.
  RectTransform* titleRect = Rect(s, "Title", canvasObj, {960, 1020}, {1800, 80});
  Label(s, &titleRect->object(), "Engine demo: click the button, drag the slider", 44, TextAlign::MiddleCenter,
        Color::White());
}

}  // namespace

void RegisterEngineDemo() { engine::SceneManager::Register("EngineDemo", 101, Assemble); }

}  // namespace content
