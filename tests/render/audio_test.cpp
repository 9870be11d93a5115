// Audio clips from WAV bytes, sources and their play record, and the mixer.
#include <cstring>
#include <limits>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// A WAV file in memory: format tag, channels, rate, bits, the sample bytes, and optionally an
// odd-sized chunk before the data (which must be skipped with its pad byte) or the extensible
// format layout.
struct Wav {
  // Field order matters, because the test tables fill this struct by position: format, channels,
  // bits, rate, data, and then the optional switches.
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 8000;
  std::vector<uint8_t> data;
  bool oddChunkFirst = false, extensible = false;
  // A negative value writes the real size of data. Any other value goes into the header as given,
  // so 400 over five bytes of data describes a file that was cut short.
  int64_t dataSizeOverride = -1;

  // Appends the chunks in file order and fills in the RIFF size last, when the total length is
  // known. It changes no field, so one Wav can be turned into bytes repeatedly.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    // Both writers emit the low byte first. They take 32-bit values and keep only the bits they
    // need, so results of int arithmetic can be passed directly.
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(0);  // patched below
    tag("WAVE");
    if (oddChunkFirst) {
      tag("LIST");
      // The size counts only the three content bytes. A reader that steps by 3 instead of 4 lands
      // on the pad byte and misses the next tag.
      u32(3);
      out.insert(out.end(), {'a', 'b', 'c', 0});  // 3 bytes and the pad byte
    }
    tag("fmt ");
    // The extensible layout is the 16 basic bytes, a 2-byte extension size and the 22 bytes it
    // announces: 2 for valid bits, 4 for the speaker mask and 16 for the GUID, 40 in all.
    u32(extensible ? 40 : 16);
    u16(extensible ? 0xFFFE : format);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame. For 16-bit stereo at 22050 Hz these are 88200 and 4.
    u32(rate * channels * bits / 8);
    u16(channels * bits / 8);
    u16(bits);
    if (extensible) {
      u16(22);
      u16(bits);
      u32(0);
      u16(format);  // the sub-format GUID begins with the plain tag
      out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    tag("data");
    u32(dataSizeOverride >= 0 ? uint32_t(dataSizeOverride) : uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size leaves out the tag and the size field itself, hence the 8. The copy writes the
    // host's byte order, which fits the format on a little-endian machine.
    uint32_t riff = uint32_t(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
  }
};

// Low byte first. The cast to unsigned before the shift keeps the sign bit out of the arithmetic:
// -32768 becomes 0x8000 and is stored as 00 80.
std::vector<uint8_t> Le16(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> b;
  for (int16_t s : v) b.insert(b.end(), {uint8_t(s & 0xFF), uint8_t((uint16_t(s) >> 8) & 0xFF)});
  return b;
}

// Little-endian bytes of floating-point samples (this machine is little-endian).
template <class F>
std::vector<uint8_t> LeBytes(std::initializer_list<F> v) {
  std::vector<uint8_t> b;
  for (F f : v) {
    uint8_t p[sizeof(F)];
    // Copies the bit pattern unchanged, so NaN and infinity reach the reader exactly as given.
    std::memcpy(p, &f, sizeof(F));
    b.insert(b.end(), p, p + sizeof(F));
  }
  return b;
}
// The two wrappers fix the sample width at 4 or 8 bytes, which has to agree with the bits field of
// the Wav that carries the data.
std::vector<uint8_t> LeFloat(std::initializer_list<float> v) { return LeBytes(v); }
std::vector<uint8_t> LeDouble(std::initializer_list<double> v) { return LeBytes(v); }

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Integer samples are divided by half their range: 16384 / 32768 is 0.5, and the 24-bit 0x400000 /
// 0x800000 is 0.5 too. 8-bit samples are unsigned with silence at 128, so 255 gives 127 / 128 and
// 0 gives -1.
TEST(Wav, DecodesEveryPcmLayoutToFloats) {
  struct Case {
    const char* what;
    Wav wav;
    int channels;
    // Expected values are interleaved by channel. In the truncated case a stereo 16-bit frame
    // takes 4 bytes, so five bytes hold one frame, samples 1 and 2, and the fifth byte is dropped.
    // Among the doubles, 2.0 fits a float and is clamped to 1, while 1e39 does not fit and becomes
    // 0.
    std::vector<float> samples;
  } cases[] = {
      {"16-bit stereo", {1, 2, 16, 22050, Le16({0, 32767, -32768, 16384})}, 2, {0, 32767 / 32768.0f, -1, 0.5f}},
      {"8-bit unsigned mono", {1, 1, 8, 8000, {128, 255, 0}}, 1, {0, 127 / 128.0f, -1}},
      {"24-bit mono", {1, 1, 24, 8000, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}}, 1, {0.5f, -0.5f}},
      {"32-bit float stereo", {3, 2, 32, 48000, LeFloat({0.25f, -0.75f})}, 2, {0.25f, -0.75f}},
      {"odd chunk before the data", {1, 1, 16, 8000, Le16({100, -100}), true}, 1, {100 / 32768.0f, -100 / 32768.0f}},
      {"extensible 16-bit", {1, 1, 16, 8000, Le16({-16384}), false, true}, 1, {-0.5f}},
      {"64-bit float", {3, 1, 64, 8000, LeDouble({0.25, -0.5})}, 1, {0.25f, -0.5f}},
      {"floats beyond -1..1 are clamped", {3, 1, 32, 8000, LeFloat({1.5f, -2.0f, 0.5f})}, 1, {1, -1, 0.5f}},
      {"floats that are not numbers are silence", {3, 1, 32, 8000, LeFloat({kNan, kInf, -kInf})}, 1, {0, 0, 0}},
      {"doubles beyond the float range are silence", {3, 1, 64, 8000, LeDouble({1e300, -1e300, 2.0, -1e39})}, 1,
       {0, 0, 1, 0}},
      {"truncated: the partial frame is dropped", {1, 2, 16, 8000, {1, 0, 2, 0, 3}, false, false, 400}, 2,
       {1 / 32768.0f, 2 / 32768.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = c.wav.Bytes();
    std::string error;
    auto clip = AudioClip::FromWav(bytes.data(), bytes.size(), "clip", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, c.channels);
    EXPECT_EQ(clip->sampleRate, int(c.wav.rate));
    // The sizes must match before the loop, which indexes both lists by the expected count.
    ASSERT_EQ(clip->samples.size(), c.samples.size());
    // The tolerance is well below one 16-bit step, about 3e-5, so a sample that is off by one step
    // fails.
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(clip->samples[i], c.samples[i], 1e-6) << i;
  }
}

TEST(Wav, RefusesWhatIsNotPlainPcm) {
  // Four bits in one channel also make the block align 0 here, yet the reason expected below is
  // the compression.
  Wav adpcm{2, 1, 4, 8000, {0, 0}};
  Wav badAlign{1, 2, 16, 8000, Le16({1, 2})};
  auto badAlignBytes = badAlign.Bytes();
  // Byte 32 follows the 12-byte RIFF header, the 8-byte chunk header and 12 bytes of format
  // fields. The right value for 16-bit stereo is 4.
  badAlignBytes[32] = 3;  // block align of the format chunk
  Wav noData{1, 1, 16, 8000, {}};
  auto noDataBytes = noData.Bytes();
  // With no samples the file ends in the 8-byte data header, so this cut leaves the format chunk
  // as the last one. The RIFF size keeps its earlier value.
  noDataBytes.resize(noDataBytes.size() - 8);  // cut the data chunk header off
  std::vector<uint8_t> notRiff{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"compressed", adpcm.Bytes(), "compressed"},
      {"block align", badAlignBytes, "block alignment"},
      {"no data", noDataBytes, "no data chunk"},
      {"not RIFF", notRiff, "not a RIFF WAVE"},
      {"empty", {}, "not a RIFF WAVE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(AudioClip::FromWav(c.bytes.data(), c.bytes.size(), "x", &error));
    // Matching part of the message shows that the input was refused for the intended reason and
    // not for some other defect.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

class Audio : public testsupport::EngineTest {
 protected:
  // The base set-up runs first here and the base tear-down runs last below, so the output and
  // listener are only touched between the two.
  void SetUp() override {
    EngineTest::SetUp();
    AudioOutput::Get().ClearRecord();
    AudioListener::volume = 1.0f;
  }
  void TearDown() override {
    // Tests may open a device and leave it open, so it is closed here for all of them.
    AudioOutput::Get().CloseDevice();
    AudioListener::volume = 1.0f;
    EngineTest::TearDown();
  }
};

// The horn lasts 0.5 s, so it still plays after 0.3 s and has ended after 0.6 s. A one-shot's
// recorded volume is the source's times its own: 0.8 x 0.5 = 0.4.
TEST_F(Audio, SourcesRecordWhatTheyPlayAndStopWhenTheClipEnds) {
  auto horn = AudioClip::Tone("horn", 440, 0.5f);
  auto coin = AudioClip::Noise("coin", 0.2f);
  Object* car = scene().CreateObject("Car");
  auto* src = car->AddComponent<AudioSource>();
  src->clip = horn;
  src->volume = 0.8f;
  // Letting a second pass first makes the recorded start time distinguishable from zero.
  RunSeconds(1.0);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  src->PlayOneShot(coin, 0.5f);
  src->PlayOneShot(coin, 0.5f);  // one-shots overlap

  auto rec = AudioOutput::Get().played();
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].clip, "horn");
  EXPECT_NEAR(rec[0].time, 1.0, 0.02);
  EXPECT_FLOAT_EQ(rec[0].volume, 0.8f);
  EXPECT_FALSE(rec[0].oneShot);
  EXPECT_EQ(rec[0].source, "Car");
  EXPECT_TRUE(rec[1].oneShot);
  EXPECT_FLOAT_EQ(rec[1].volume, 0.4f);
  EXPECT_EQ(AudioOutput::Get().CountPlayed("coin"), 2u);

  RunSeconds(0.3);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.3, 0.03);
  RunSeconds(0.3);
  EXPECT_FALSE(src->isPlaying());

  src->loop = true;
  src->Play();
  // Two seconds is four times the clip's length, so only looping can keep the source playing.
  RunSeconds(2.0);
  EXPECT_TRUE(src->isPlaying()) << "a looping clip goes on";
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  // Started again after the stop, so that disabling the source has something to silence.
  src->Play();
  src->SetEnabled(false);
  EXPECT_FALSE(src->isPlaying()) << "a disabled source falls silent";
}

TEST_F(Audio, PlayOnAwakePlaysWhenTheSceneIsAssembled) {
  auto music = AudioClip::Tone("garage music", 220, 3);
  SceneManager::Register("AudioScene", 950, [music](Scene& s) {
    // The clip is assigned after AddComponent returns, so playing on awake has to wait until the
    // scene is built. The second source leaves playOnAwake at its default and is expected to play.
    auto* quiet = s.CreateObject("Quiet")->AddComponent<AudioSource>();
    quiet->clip = music;
    quiet->playOnAwake = false;
    s.CreateObject("Music")->AddComponent<AudioSource>()->clip = music;
  });
  SceneManager::LoadScene("AudioScene");
  RunFrames(1);
  auto rec = AudioOutput::Get().played();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].source, "Music");
}

TEST_F(Audio, MixerAddsVoicesScaledByVolumeAndGlobalVolume) {
  auto& out = AudioOutput::Get();
  auto flat = std::make_shared<AudioClip>();
  flat->name = "flat";
  // The clips share the device's rate of 100, so at pitch 1 a voice uses one sample for each
  // output frame.
  flat->sampleRate = 100;
  flat->samples.assign(4, 0.5f);
  auto ramp = std::make_shared<AudioClip>();
  ramp->name = "ramp";
  ramp->sampleRate = 100;
  ramp->samples = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};

  EXPECT_EQ(out.StartVoice(flat, 1, 1, false) > 0, true);
  EXPECT_EQ(out.voiceCount(), 0u) << "without a device nothing is kept";

  out.OpenDevice(100, 2);
  out.StartVoice(flat, 0.5f, 1, false);
  uint64_t r = out.StartVoice(ramp, 1, 2, false);  // twice the pitch: every other sample
  AudioListener::volume = 0.5f;
  // Mix counts frames, not floats: four stereo frames need eight values, with left and right
  // interleaved.
  float buf[2 * 4];
  out.Mix(buf, 4);
  // flat: 0.5 x 0.5 x 0.5 each frame; ramp at 0.5: samples 0, 0.2, 0.4, then it has run out.
  const float expect[] = {0.125f, 0.125f + 0.1f, 0.125f + 0.2f, 0.125f};
  for (int f = 0; f < 4; ++f) {
    EXPECT_NEAR(buf[2 * f], expect[f], 1e-5) << f;
    EXPECT_NEAR(buf[2 * f + 1], expect[f], 1e-5) << "mono goes to both channels";
  }
  EXPECT_EQ(out.voiceCount(), 0u) << "both clips ran out";

  r = out.StartVoice(ramp, 1, 1, true);
  out.Mix(buf, 4);
  out.Mix(buf, 4);  // frames 4, 5, then round to 0, 1
  // The global volume is still 0.5. The second call plays samples 4, 5, 0 and 1, so the first
  // frame is 0.4 x 0.5 and the last, at index 6, is 0.1 x 0.5.
  EXPECT_NEAR(buf[0], 0.2f, 1e-5);
  EXPECT_NEAR(buf[6], 0.05f, 1e-5) << "a looping voice wraps to its start";
  AudioListener::pause = true;
  out.Mix(buf, 4);
  EXPECT_EQ(buf[0], 0.0f);
  AudioListener::pause = false;
  // A looping voice does not run out by itself, so it has to be stopped by its id.
  out.StopVoice(r);
  EXPECT_EQ(out.voiceCount(), 0u);
}

// The output and the listener belong to an engine: a run's volume, pause and record end with it.
TEST(AudioService, ANewEngineStartsWithItsOwnOutput) {
  // Holding this pointer keeps the first output alive after its engine is gone. It also means the
  // second output cannot reuse its address, so the inequality below is a real test.
  std::shared_ptr<AudioOutput> first;
  {
    Engine e;
    first = AudioOutput::Shared();
    AudioListener::volume = 0.2f;
    AudioListener::pause = true;
    AudioOutput::Get().Record({"horn"});
    EXPECT_FLOAT_EQ(AudioListener::volume.load(), 0.2f);
    EXPECT_TRUE(AudioListener::pause.load());
  }
  EXPECT_FLOAT_EQ(first->volume(), 0.2f) << "a device still holding the output keeps it whole";
  Engine e;
  EXPECT_NE(AudioOutput::Shared(), first);
  EXPECT_FLOAT_EQ(AudioListener::volume.load(), 1.0f);
  EXPECT_FALSE(AudioListener::pause.load());
  EXPECT_TRUE(AudioOutput::Get().played().empty());
}

// The mixed sum is clamped to -1..1: 2.0 + 0.5 gives 1 and -3.0 + 0.5 gives -1. A NaN sample
// silences its whole frame, the steady voice included, whereas a voice with an unusable volume or
// pitch is left out and the steady 0.5 remains.
TEST_F(Audio, MixerOutputStaysInRangeWhateverTheVoicesHold) {
  auto& out = AudioOutput::Get();
  out.OpenDevice(100, 1);
  auto flat = std::make_shared<AudioClip>();
  flat->name = "flat";
  flat->sampleRate = 100;
  flat->samples.assign(8, 0.5f);
  auto wild = std::make_shared<AudioClip>();  // made in code, so not through the WAV reader
  wild->name = "wild";
  wild->sampleRate = 100;
  wild->samples = {kNan, 2.0f, -3.0f, 0.25f};
  // Each voice plays next to a well-behaved one at 0.5.
  struct Case {
    const char* what;
    std::shared_ptr<AudioClip> clip;
    float volume, pitch;
    std::vector<float> expect;  // four frames
  } cases[] = {
      {"NaN, too loud and too quiet samples", wild, 1, 1, {0, 1, -1, 0.75f}},
      {"a voice with a NaN volume adds nothing", flat, kNan, 1, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"a voice with a NaN pitch adds nothing", flat, 1, kNan, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"a voice with an infinite pitch adds nothing", flat, 1, kInf, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t steady = out.StartVoice(flat, 1, 1, false);
    uint64_t odd = out.StartVoice(c.clip, c.volume, c.pitch, false);
    float buf[4];
    out.Mix(buf, 4);
    for (int f = 0; f < 4; ++f) EXPECT_NEAR(buf[f], c.expect[f], 1e-6) << f;
    // The flat clip has eight samples and only four are mixed, so its voices would otherwise sound
    // in the next case. The wild clip has used up its four samples by now, so its id may belong to
    // a voice that has already ended.
    out.StopVoice(steady);
    out.StopVoice(odd);
  }
  // The fixture's tear-down puts the volume back to 1.
  AudioListener::volume = kNan;
  out.StartVoice(flat, 1, 1, false);
  float buf[4];
  out.Mix(buf, 4);
  for (float v : buf) EXPECT_EQ(v, 0.0f) << "a NaN global volume is silence";
}

}  // namespace
