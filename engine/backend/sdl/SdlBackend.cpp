/*
 * Opens a window with an OpenGL 3.3 core context through SDL, turns SDL's events into the engine's
 * input state, draws and paces frames, and opens the sound device. Create fills one Impl step by
 * step (window, context, renderer, clock, sound, sensors), and the destructor takes it down again,
 * sound first and the window last. PollInput drains the event queue through HandleEvent; Present
 * draws, swaps and then waits for the target frame rate. The Simulate methods push synthetic
 * events into that same queue, so they take effect at the next PollInput and go through the same
 * conversions as real ones.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/audio/AudioOutput.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/GlShader.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

// Leaks inside the X11 client libraries, Mesa's drivers and the sound stack are theirs, not
// ours; a leak-checking build of anything that opens a window would otherwise fail at exit.
// Living here, beside the window, it is linked into exactly the programs that need it.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its unmangled name; each line is one pattern, matched
  // against the modules and functions in a leak's stack.
  return "leak:libX11\nleak:libxcb\nleak:libGLX\nleak:libGL\nleak:libEGL\nleak:dri\nleak:libLLVM\nleak:swrast\n"
         "leak:libdbus\nleak:libSDL2\nleak:libpulse\nleak:libasound\n";
}

namespace engine {

// Everything that belongs to one open window. The flags beside the handles record which SDL
// subsystems were started, so that teardown gives back exactly those.
struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::unique_ptr<GlRenderer> renderer;
  SDL_AudioDeviceID audio = 0;
  // Kept apart from the device: the subsystem may be running while no device could be opened, and
  // it must still be quit.
  bool audioSubsystem = false;
  // Now() counts seconds from this reading, taken in Create once the renderer exists.
  Uint64 startCounter = 0;
  double counterFrequency = 1;
  double lastPresent = 0;
  // When the next frame is due, on the Now() clock; 0 means pacing starts afresh.
  double nextFrameAt = 0;
  uint64_t frames = 0;
  float lastDt = 1.0f / 60.0f;
  // Size in drawable pixels, not window points; RefreshSize keeps it up to date.
  int drawW = 0, drawH = 0;
  std::map<SDL_FingerID, int> fingers;  // SDL's finger ids to small, reusable numbers
  // Keyed by joystick instance id, which is what SDL's removal event carries.
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  SDL_Sensor* accelerometer = nullptr;  // phones have one; desktops usually none
  bool sensors = false;
  bool paused = false;

  double Now() const { return double(SDL_GetPerformanceCounter() - startCounter) / counterFrequency; }
  void RefreshSize() { SDL_GL_GetDrawableSize(window, &drawW, &drawH); }
  // Window points to drawable pixels (high-dpi windows have more pixels than points).
  Vec2 ToPixels(float x, float y) const {
    // Also flips y, as SDL counts from the top and the engine from the bottom. With an 800x600
    // window and a 1600x1200 drawable, the point (100, 50) becomes (200, 1100).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    float sx = float(drawW) / float(std::max(1, ww)), sy = float(drawH) / float(std::max(1, wh));
    return {x * sx, float(drawH) - y * sy};
  }
  // Gives a new finger the lowest number not in use. With fingers 0 and 1 down, lifting 0 frees it
  // for the next touch while the other finger stays 1. An unknown finger gets -1 unless `create`
  // is set.
  int FingerNumber(SDL_FingerID id, bool create) {
    if (auto it = fingers.find(id); it != fingers.end()) return it->second;
    if (!create) return -1;
    int n = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [n](const auto& f) { return f.second == n; })) ++n;
    fingers[id] = n;
    return n;
  }
  std::shared_ptr<AudioOutput> audioOut;  // what the open device mixes
  void OpenAudio();
  void CloseAudio();
  void HandleEvent(const SDL_Event& ev, InputState& in);
};

namespace {

Key KeyFromSdl(SDL_Keycode k) {
  // The ranges are mapped by offset, so Key must list its letters, digits and function keys
  // without gaps and in SDL's order: SDLK_c is two past SDLK_a and becomes two past Key::A.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;  // the phone's back button is Escape
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    default: return Key::None;
  }
}

// Our keys back to SDL's, for synthetic key events.
SDL_Keycode SdlFromKey(Key k) {
  // Searched by running KeyFromSdl over each entry, so this direction cannot disagree with the
  // other. A named key added there needs an entry here too, or it comes back as SDLK_UNKNOWN.
  static const SDL_Keycode candidates[] = {
      SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_TAB, SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,
      SDLK_RCTRL, SDLK_LALT, SDLK_RALT, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
  int i = static_cast<int>(k);
  if (k >= Key::A && k <= Key::Z) return SDLK_a + (i - static_cast<int>(Key::A));
  if (k >= Key::Num0 && k <= Key::Num9) return SDLK_0 + (i - static_cast<int>(Key::Num0));
  if (k >= Key::F1 && k <= Key::F12) return SDLK_F1 + (i - static_cast<int>(Key::F1));
  for (SDL_Keycode c : candidates)
    if (KeyFromSdl(c) == k) return c;
  return SDLK_UNKNOWN;
}

float PadAxis(Sint16 v) {
  // The clamp matters at one end: -32768 / 32767 is slightly below -1.
  float f = std::clamp(float(v) / 32767.0f, -1.0f, 1.0f);
  constexpr float dead = 0.15f;  // resting sticks drift a little
  if (std::abs(f) < dead) return 0;
  // Rescales what lies beyond the dead zone to the full range, so the value starts from 0 instead
  // of jumping to 0.15. Half deflection, 0.5, gives (0.5 - 0.15) / 0.85, about 0.41; full
  // deflection still gives 1.
  return (f - std::copysign(dead, f)) / (1 - dead);
}

// Channels of the open device; written before the device starts pulling.
int gAudioChannels = 2;

// The device thread mixes the output it was opened with, never through the engine.
void MixCallback(void* output, Uint8* stream, int len) {
  // SDL gives the length in bytes, while Mix takes frames, one sample per channel: 8192 bytes of
  // stereo floats are 8192 / 4 / 2 = 1024 frames.
  int frames = len / int(sizeof(float)) / gAudioChannels;
  static_cast<AudioOutput*>(output)->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

// Each failure here is logged and leaves `audio` at 0; the window carries on without sound.
void SdlBackend::Impl::OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("No sound: ") + SDL_GetError());
    return;
  }
  audioSubsystem = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  std::string d = driver ? driver : "";
  // "dummy" and "disk" are not real outputs ("disk" writes files); count no devices as silence.
  if (d.empty() || d == "dummy" || d == "disk" || SDL_GetNumAudioDevices(0) <= 0) {
    Log::Info("No sound device; sounds are recorded only");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixCallback;
  // The callback gets only a raw pointer, so audioOut has to hold its reference for as long as the
  // device is open.
  audioOut = AudioOutput::Shared();
  want.userdata = audioOut.get();
  // The device may settle on another rate or channel count, but not another sample format: SDL
  // converts that itself, and MixCallback's cast to float relies on it.
  audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!audio) {
    Log::Info(std::string("No sound device opened: ") + SDL_GetError());
    return;
  }
  // SDL opens devices paused, so the channel count and the output's format are in place before the
  // unpause below lets the callback run.
  gAudioChannels = std::max<int>(1, have.channels);
  audioOut->OpenDevice(have.freq, have.channels);
  SDL_PauseAudioDevice(audio, 0);
}

// Does no harm when no device was opened or sound was never started; each step checks what there
// is to undo.
void SdlBackend::Impl::CloseAudio() {
  if (audio) {
    // The device must close before the output is told and released, or the callback could still be
    // mixing into it.
    SDL_CloseAudioDevice(audio);  // waits for the callback to finish
    audioOut->CloseDevice();
    audio = 0;
  }
  audioOut.reset();
  if (audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioSubsystem = false;
}

// Starts video only to ask and quits it again. SDL counts these starts, so a window that is
// already open keeps its own. The drivers named here show nothing on a screen and do not count as
// a display.
bool SdlBackend::DisplayAvailable() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string d = driver ? driver : "";
  bool ok = !d.empty() && d != "dummy" && d != "offscreen" && SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals keep their usual effect: Ctrl+C and test timeouts end the process
  // Returns null when there is nothing to open a window on; the caller is expected to go on
  // without one.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Info(std::string("No window (") + SDL_GetError() + "); running headless");
    return nullptr;
  }
  // Video and the GL driver stay loaded for the rest of the process once a window was opened:
  // opening the next window (tests, a restart of the game loop) skips reloading the driver, and
  // the driver's own allocations stay attributable to it rather than to an unloaded module.
  static bool keptLoaded = [] {
    // This extra start is never matched by a quit, so SDL's count for video does not drop to zero
    // when a window closes. Being a static local, it runs once per process.
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  }();
  (void)keptLoaded;
  auto impl = std::make_unique<Impl>();
  // Logs before cleaning up, since the calls that delete things may replace SDL's error text. It
  // undoes whatever exists so far and gives back the subsystems started above.
  auto fail = [&](const std::string& what) -> std::unique_ptr<SdlBackend> {
    Log::Info("No window (" + what + ": " + SDL_GetError() + "); running headless");
    if (impl->gl) SDL_GL_DeleteContext(impl->gl);
    if (impl->window) SDL_DestroyWindow(impl->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  };
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // Multisampling is chosen with the window's pixel format: ask for it, and where the driver has
  // no such format (the window or its context fails), open the window again without. A software
  // rasteriser (llvmpipe under Xvfb, a machine without a GPU driver) would pay for every sample
  // on the CPU, four times the fill of the whole frame for 4x: the quality setting's samples
  // are not taken there; samples given in the options are (tests of the multisampled path).
  const bool explicitSamples = options.msaaSamples >= 0;
  // A negative option means the quality setting decides. With -1 and a quality of 4 this is 4; an
  // option of 32 is cut to 16.
  const int wanted = std::clamp(explicitSamples ? options.msaaSamples : RenderSystem::CurrentQuality().msaaSamples, 0, 16);
  // At most two tries: the wanted samples, then none. When nothing is wanted, the first pass is
  // already the plain one and breaks out below.
  for (int samples : {wanted, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, options.width), std::max(1, options.height), flags);
    if (impl->window) impl->gl = SDL_GL_CreateContext(impl->window);
    if (samples == 0) break;
    if (impl->gl) {
      // SoftwareRasteriser reads the renderer's name from the current context, so the context has
      // to be made current first.
      SDL_GL_MakeCurrent(impl->window, impl->gl);
      if (explicitSamples || !SoftwareRasteriser()) break;
      Log::Info("Multisampling off: the software rasteriser would draw every sample on the CPU");
      SDL_GL_DeleteContext(impl->gl);
      impl->gl = nullptr;
    } else {
      Log::Info("Multisampling with " + std::to_string(samples) + " samples refused (" + SDL_GetError() + "); trying without");
    }
    // The pixel format is fixed when the window is made, so a new sample count needs a new window,
    // not just a new context.
    if (impl->window) SDL_DestroyWindow(impl->window);
    impl->window = nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);  // later windows ask for themselves
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  if (!impl->window) return fail("window");
  if (!impl->gl) return fail("OpenGL 3.3 context");
  // GlRenderer's constructor needs a current context, and so do the swap interval and the name
  // query below.
  SDL_GL_MakeCurrent(impl->window, impl->gl);
  // Software GL (Xvfb, tests) has no vertical blank to wait for; frames are capped by time instead.
  SDL_GL_SetSwapInterval(SoftwareRasteriser() ? 0 : 1);
  impl->renderer = std::make_unique<GlRenderer>();
  impl->startCounter = SDL_GetPerformanceCounter();
  impl->counterFrequency = double(SDL_GetPerformanceFrequency());
  impl->RefreshSize();
  // Sound is optional and comes after the last step that can fail, so `fail` has no audio to undo.
  if (options.audio) impl->OpenAudio();
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    impl->sensors = true;
    // Takes the first accelerometer that opens; if one refuses, the loop moves on to the next.
    for (int i = 0; i < SDL_NumSensors() && !impl->accelerometer; ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) impl->accelerometer = SDL_SensorOpen(i);
  }
  // The engine may not exist yet; PollInput then hands the size over when it finds that Screen
  // differs.
  if (Engine::TryGet()) Screen::SetSize(impl->drawW, impl->drawH);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info("Window " + std::to_string(impl->drawW) + "x" + std::to_string(impl->drawH) + " on " + (r ? r : "?") +
            ", multisampling " + (impl->renderer->windowSamples() > 0 ? std::to_string(impl->renderer->windowSamples()) + "x" : std::string("off")) +
            (wanted > 0 ? " (asked " + std::to_string(wanted) + "x)" : std::string()));
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::~SdlBackend() {
  // Stops the device thread before anything else is taken apart.
  impl_->CloseAudio();
  for (auto& [_, pad] : impl_->pads) SDL_GameControllerClose(pad);
  if (impl_->accelerometer) SDL_SensorClose(impl_->accelerometer);
  if (impl_->sensors) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  // The renderer's GL objects can only be deleted while their context is current, and another
  // window's may be current now. Hence the order: renderer, context, window.
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  impl_->renderer.reset();
  SDL_GL_DeleteContext(impl_->gl);
  SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

double SdlBackend::RealSeconds() { return impl_->Now(); }

// Translates one SDL event into input state or an Application call. It does not look at the
// event's window id.
void SdlBackend::Impl::HandleEvent(const SDL_Event& ev, InputState& in) {
  switch (ev.type) {
    case SDL_QUIT: Application::Quit(); break;
    case SDL_APP_WILLENTERBACKGROUND:
      // The flag keeps a repeated background or foreground event from reporting the same state
      // twice; it is set inside the call's argument.
      if (!paused) Application::SetPaused(paused = true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      if (paused) Application::SetPaused(paused = false);
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Application::FocusChanged(false);
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Application::FocusChanged(true);
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED) {
        RefreshSize();
        Screen::SetSize(drawW, drawH);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The system's auto-repeat is dropped: a held key counts as one press until it is released.
      if (ev.key.repeat) break;
      if (Key k = KeyFromSdl(ev.key.keysym.sym); k != Key::None) in.SetKey(k, ev.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION: in.MoveMouse(ToPixels(float(ev.motion.x), float(ev.motion.y))); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
            : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      // The pointer is moved before the button is set, so a click lands where it happened even if
      // no motion event came first. Other buttons move the pointer and set nothing.
      in.MoveMouse(ToPixels(float(ev.button.x), float(ev.button.y)));
      if (b >= 0) in.SetMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // With reversed ("natural") scrolling SDL delivers the values negated and says so; this
      // turns them back.
      float sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      in.AddScroll(Vec2(float(ev.wheel.x), float(ev.wheel.y)) * sign);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come as 0..1 of the window, origin top left.
      Vec2 p{ev.tfinger.x * float(drawW), (1.0f - ev.tfinger.y) * float(drawH)};
      // Only a finger going down gets a new number. A move or lift of an unknown finger yields -1
      // and is ignored.
      int id = FingerNumber(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
      if (id < 0) break;
      TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                       : ev.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                   : TouchPhase::Moved;
      in.SetTouch(id, phase, p);
      // Freed only after the Ended touch has been reported under its number.
      if (ev.type == SDL_FINGERUP) fingers.erase(ev.tfinger.fingerId);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // In this event `which` is a device index, whereas on removal it is an instance id; that is
      // why the map's key is asked from the opened pad.
      if (SDL_IsGameController(ev.cdevice.which))
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which))
          pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads.find(ev.cdevice.which); it != pads.end()) {
        SDL_GameControllerClose(it->second);
        pads.erase(it);
        // All pads write to one shared set of axes and buttons. Without this reset, a button held
        // while its pad is unplugged would stay down.
        in.padHorizontal = in.padVertical = 0;
        in.padLeftTrigger = in.padRightTrigger = 0;
        for (int b = 0; b < int(PadButton::Count); ++b) in.SetPadButton(PadButton(b), false);
      }
      break;
    case SDL_SENSORUPDATE:
      // SDL reports metres per second squared; the division turns that into multiples of gravity,
      // so a device at rest reads a length of about 1.
      if (accelerometer && ev.sensor.which == SDL_SensorGetInstanceID(accelerometer))
        in.acceleration = Vec3(ev.sensor.data[0], ev.sensor.data[1], ev.sensor.data[2]) / SDL_STANDARD_GRAVITY;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // Count stands for "no button we know" and is filtered out below.
      PadButton b = PadButton::Count;
      switch (ev.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: b = PadButton::A; break;
        case SDL_CONTROLLER_BUTTON_B: b = PadButton::B; break;
        case SDL_CONTROLLER_BUTTON_X: b = PadButton::X; break;
        case SDL_CONTROLLER_BUTTON_Y: b = PadButton::Y; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: b = PadButton::LeftShoulder; break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: b = PadButton::RightShoulder; break;
        case SDL_CONTROLLER_BUTTON_BACK: b = PadButton::Back; break;
        case SDL_CONTROLLER_BUTTON_START: b = PadButton::Start; break;
        default: break;
      }
      if (b != PadButton::Count) in.SetPadButton(b, ev.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      // Only the left stick and the two triggers are read; other axes change nothing.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) in.padHorizontal = PadAxis(ev.caxis.value);
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) in.padVertical = -PadAxis(ev.caxis.value);  // up is +1
      // Triggers run 0..32767 at rest-to-full.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) in.padLeftTrigger = std::max(0.0f, PadAxis(ev.caxis.value));
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) in.padRightTrigger = std::max(0.0f, PadAxis(ev.caxis.value));
      break;
    default: break;
  }
}

void SdlBackend::PollInput(Engine& e) {
  InputState& in = e.input();
  int w = impl_->drawW, h = impl_->drawH;
  // Comes before the events, because pointer and finger positions are scaled by this size.
  // Comparing with Screen as well catches an engine that has not yet been told the size.
  impl_->RefreshSize();
  if (w != impl_->drawW || h != impl_->drawH || Screen::width() != impl_->drawW || Screen::height() != impl_->drawH)
    Screen::SetSize(impl_->drawW, impl_->drawH);
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) impl_->HandleEvent(ev, in);
#if defined(__ANDROID__) || defined(__IPHONEOS__)
  in.touchSeen = true;  // a phone is driven by touch from the start
#endif
}

void SdlBackend::Present(Engine& e) {
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  impl_->RefreshSize();
  double now = impl_->Now();
  // There is no earlier frame to measure from the first time, so a sixtieth of a second is
  // assumed.
  float dt = impl_->frames ? float(now - impl_->lastPresent) : 1.0f / 60.0f;
  impl_->lastPresent = now;
  impl_->lastDt = dt;
  impl_->renderer->DrawFrame(&e.activeScene(), FrameDrawList(), impl_->drawW, impl_->drawH, dt);
  SDL_GL_SwapWindow(impl_->window);
  ++impl_->frames;

  // Keep to the target frame rate: sleep most of the wait, then spin the last bit.
  int fps = Application::targetFrameRate();
  if (fps > 0) {
    double period = 1.0 / fps;
    double t = impl_->Now();
    // Up to one period of lateness is kept, so the average rate holds. At 60 fps, 5 ms late makes
    // the next wait about 11.7 ms instead of 16.7; later than a full period, the schedule restarts
    // from now.
    if (impl_->nextFrameAt <= 0 || t - impl_->nextFrameAt > period) impl_->nextFrameAt = t;  // fell behind: no catch-up burst
    impl_->nextFrameAt += period;
    double wait = impl_->nextFrameAt - t;
    // Sleeping may overrun, so it ends 1.5 ms early and the loop below waits out the rest; waits
    // of 2 ms or less are spun entirely.
    if (wait > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(wait - 0.0015));
    while (impl_->Now() < impl_->nextFrameAt) {
    }
  } else {
    impl_->nextFrameAt = 0;
  }
}

std::shared_ptr<Texture> SdlBackend::ReadFrame() const {
  // Before the first Present there is no frame to repeat, and the caller gets null.
  if (!impl_->frames) return nullptr;
  // The frame is drawn straight into the back buffer, whose content is gone once swapped: draw
  // the last frame's scene and UI again into it and read it before any swap. The screen keeps
  // showing the presented frame; the next frame draws over the back buffer anyway.
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  impl_->RefreshSize();
  Scene* scene = Engine::TryGet() ? &Engine::Get().activeScene() : nullptr;
  impl_->renderer->DrawFrame(scene, FrameDrawList(), impl_->drawW, impl_->drawH, impl_->lastDt);
  return impl_->renderer->ReadFrame(impl_->drawW, impl_->drawH);
}

bool SdlBackend::Screenshot(const std::string& path) const {
  namespace fs = std::filesystem;
  fs::path p(path);
  std::error_code ec;
  // The path is checked before the frame is drawn again. The extension must be lower case, and an
  // embedded null is refused because it would cut the name short for C file functions.
  if (path.empty() || path.find('\0') != std::string::npos || p.extension() != ".png") {
    Log::Error("Screenshot needs a path ending in .png: " + path);
    return false;
  }
  // A bare file name has no parent path and means the current folder.
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec) || fs::is_directory(p, ec)) {
    Log::Error("Screenshot folder does not exist: " + dir.string());
    return false;
  }
  auto frame = ReadFrame();
  if (!frame || !frame->SavePng(path)) {
    Log::Error("Screenshot could not be written: " + path);
    return false;
  }
  return true;
}

// Takes window points from the top left, as SDL does; HandleEvent scales and flips them. Fractions
// are cut off.
void SdlBackend::SimulateMouseMove(Vec2 p) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = SDL_GetWindowID(impl_->window);
  ev.motion.x = int(p.x);
  ev.motion.y = int(p.y);
  SDL_PushEvent(&ev);
}

void SdlBackend::SimulateMouseButton(Vec2 p, int button, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = SDL_GetWindowID(impl_->window);
  // Numbers match those HandleEvent reports: 0 left, 1 right, 2 middle; anything else counts as
  // left.
  ev.button.button = button == 1 ? SDL_BUTTON_RIGHT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = int(p.x);
  ev.button.y = int(p.y);
  SDL_PushEvent(&ev);
}

void SdlBackend::SimulateKey(Key key, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = SDL_GetWindowID(impl_->window);
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // A key without an SDL counterpart becomes SDLK_UNKNOWN, which HandleEvent then drops.
  ev.key.keysym.sym = SdlFromKey(key);
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

// Takes 0..1 fractions of the window from the top left: (0.25, 0.25) in an 800x600 drawable
// arrives as (200, 450). A cancelled touch is sent as a lift and arrives as Ended. Send Began
// first, or the rest is ignored.
void SdlBackend::SimulateFinger(int64_t fingerId, Vec2 f, TouchPhase phase) {
  SDL_Event ev{};
  ev.type = phase == TouchPhase::Began ? SDL_FINGERDOWN
          : phase == TouchPhase::Ended || phase == TouchPhase::Canceled ? SDL_FINGERUP
                                                                        : SDL_FINGERMOTION;
  ev.tfinger.fingerId = fingerId;
  ev.tfinger.x = f.x;
  ev.tfinger.y = f.y;
  ev.tfinger.pressure = 1;
  SDL_PushEvent(&ev);
}

void SdlBackend::SimulateFocus(bool focused) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = SDL_GetWindowID(impl_->window);
  ev.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&ev);
}

// Ends in Application::Quit once PollInput reads it, just like closing the window.
void SdlBackend::SimulateQuit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
}

int SdlBackend::drawableWidth() const { return impl_->drawW; }
int SdlBackend::drawableHeight() const { return impl_->drawH; }
void SdlBackend::SetWindowSize(int width, int height) {
  // The size is in window points, at least 1 each way; the drawable size read next may be larger
  // on high-dpi screens.
  SDL_SetWindowSize(impl_->window, std::max(1, width), std::max(1, height));
  impl_->RefreshSize();
  if (Engine::TryGet()) Screen::SetSize(impl_->drawW, impl_->drawH);
}
bool SdlBackend::audioOpen() const { return impl_->audio != 0; }
std::string SdlBackend::rendererName() const {
  // Without a current context the driver has no name to give.
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return r ? r : "";
}
uint64_t SdlBackend::framesPresented() const { return impl_->frames; }
int SdlBackend::msaaSamples() const { return impl_->renderer->windowSamples(); }
SdlBackend::DrawStats SdlBackend::lastDrawStats() const {
  const auto& s = impl_->renderer->lastSceneStats();
  // Filled by position, so the order here must match DrawStats' fields.
  return {s.drawCalls, s.triangles, s.chunks, s.hiddenChunks};
}

size_t SdlBackend::uiDrawCalls() const { return impl_->renderer ? impl_->renderer->lastUiDrawCalls() : 0; }

}  // namespace engine
