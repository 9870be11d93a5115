// The render system's index: the box tree, view volumes, culling through the index against a
// renderer-by-renderer check, static chunks and their batches, the static flag in scene files.
#include <algorithm>
#include <limits>
#include <random>
#include <set>

#include "engine/core/SceneFile.h"
#include "engine/render/BoxTree.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OcclusionBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/Texture.h"
#include "engine/render/ViewVolume.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

Bounds Box(Vec3 centre, Vec3 half) { return {centre - half, centre + half}; }

// ---- the tree ----------------------------------------------------------------------------

std::set<uintptr_t> TreeHits(const BoxTree& t, const Bounds& region) {
  std::set<uintptr_t> hits;
  t.Query(
      [&](const Bounds& b) {
        if (!b.Intersects(region)) return Overlap::Outside;
        const bool inside = glm::all(glm::lessThanEqual(region.min, b.min)) && glm::all(glm::lessThanEqual(b.max, region.max));
        return inside ? Overlap::Inside : Overlap::Partial;
      },
      [&](uintptr_t item, bool) { hits.insert(item); });
  return hits;
}

TEST(BoxTree, FindsWhatABruteForceSearchFindsThroughInsertsMovesAndRemovals) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-200, 200), half(0.2f, 6);
  BoxTree tree;
  struct Item {
    int leaf;
    Bounds box;
  };
  std::vector<Item> items;
  auto randomBox = [&] { return Box({pos(rng), pos(rng) * 0.1f, pos(rng)}, {half(rng), half(rng), half(rng)}); };
  for (int step = 0; step < 3000; ++step) {
    const int op = int(rng() % 10);
    if (op < 5 || items.empty()) {
      Bounds b = randomBox();
      items.push_back({tree.Insert(b, items.size(), 0.5f), b});
    } else if (op < 8) {
      Item& it = items[rng() % items.size()];
      it.box = Box(it.box.center() + Vec3(pos(rng), 0, pos(rng)) * 0.02f, it.box.extents());
      tree.Move(it.leaf, it.box, 0.5f);
    } else {
      const size_t i = rng() % items.size();
      tree.Remove(items[i].leaf);
      items[i] = items.back();
      items.pop_back();
      // Items are numbered by their place: renumber the one that moved into this place.
      if (i < items.size()) {
        tree.Remove(items[i].leaf);
        items[i].leaf = tree.Insert(items[i].box, i, 0.5f);
      }
    }
    if (step % 250 != 0) continue;
    ASSERT_TRUE(tree.Valid()) << "at step " << step;
    ASSERT_EQ(tree.size(), items.size());
    for (int q = 0; q < 20; ++q) {
      const Bounds region = Box({pos(rng), 0, pos(rng)}, {30, 30, 30});
      std::set<uintptr_t> want;
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].box.Intersects(region)) want.insert(i);
      // The tree answers by stored (grown) boxes: it finds at least every true hit, and every
      // extra one lies within the margin.
      const auto got = TreeHits(tree, region);
      for (uintptr_t w : want) ASSERT_TRUE(got.count(w)) << "missed item " << w << " at step " << step;
      const Bounds grown{region.min - Vec3(0.5f), region.max + Vec3(0.5f)};
      for (uintptr_t g : got) ASSERT_TRUE(items[g].box.Intersects(grown)) << "item " << g << " is nowhere near";
    }
  }
  // Balanced: a few thousand boxes in some tens of levels at most.
  EXPECT_LT(tree.height(), 40);
}

TEST(BoxTree, SmallMovesStayInTheirGrownBoxAndLargeOnesReStoreTheLeaf) {
  BoxTree tree;
  const int leaf = tree.Insert(Box({0, 0, 0}, {1, 1, 1}), 42, 1.0f);
  tree.Move(leaf, Box({0.5f, 0, 0}, {1, 1, 1}), 1.0f);
  EXPECT_EQ(tree.reinserts(), 0u);
  tree.Move(leaf, Box({5, 0, 0}, {1, 1, 1}), 1.0f);
  EXPECT_EQ(tree.reinserts(), 1u);
  EXPECT_EQ(tree.item(leaf), 42u);
  EXPECT_EQ(TreeHits(tree, Box({5, 0, 0}, {0.1f, 0.1f, 0.1f})), std::set<uintptr_t>{42});
  EXPECT_TRUE(TreeHits(tree, Box({0, 0, 0}, {0.1f, 0.1f, 0.1f})).empty());
  tree.Remove(leaf);
  EXPECT_EQ(tree.size(), 0u);
  EXPECT_TRUE(tree.Valid());
}

// ---- view volumes --------------------------------------------------------------------------

TEST(ViewVolume, ClassifiesBoxesAgainstThePlanesAndTheCullDistances) {
  // Looking down +z from the origin, 90 degrees each way, near 1, far 100.
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
  const ViewVolume v = ViewVolume::FromMatrix(proj, {0, 0, 0}, 60);
  struct Case {
    const char* what;
    Bounds box;
    float own;
    Overlap want;
  } cases[] = {
      {"ahead, wholly in", Box({0, 0, 20}, {1, 1, 1}), 0, Overlap::Inside},
      {"behind the eye", Box({0, 0, -20}, {1, 1, 1}), 0, Overlap::Outside},
      {"across the right edge", Box({20, 0, 20}, {1, 1, 1}), 0, Overlap::Partial},
      {"beyond the right edge", Box({23, 0, 20}, {1, 1, 1}), 0, Overlap::Outside},
      {"beyond the camera's cull distance", Box({0, 0, 70}, {1, 1, 1}), 0, Overlap::Outside},
      {"across the cull distance", Box({0, 0, 60}, {1, 1, 1}), 0, Overlap::Partial},
      {"beyond its own shorter cull distance", Box({0, 0, 40}, {1, 1, 1}), 30, Overlap::Outside},
      {"its own longer one does not reach further", Box({0, 0, 70}, {1, 1, 1}), 500, Overlap::Outside},
      {"around the eye", Box({0, 0, 0}, {5, 5, 5}), 0, Overlap::Partial},
  };
  for (const auto& c : cases) EXPECT_EQ(v.Classify(c.box, c.own), c.want) << c.what;
  // The planes agree with the camera's own corner test.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> p(-120, 120);
  for (int i = 0; i < 500; ++i) {
    const Bounds b = Box({p(rng), p(rng), p(rng)}, {2, 2, 2});
    EXPECT_EQ(ViewVolume::FromMatrix(proj, {0, 0, 0}).Sees(b), Camera::IsVisible(b, proj)) << i;
  }
}

// ---- culling in a scene --------------------------------------------------------------------

class SceneIndex : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    SceneManager::Register("Next", testsupport::UnusedBuildIndex(), [](Scene& s) {
      Object* o = s.CreateObject("Main Camera");
      o->SetTag("MainCamera");
      o->AddComponent<Camera>();
      o->transform().SetPosition({0, 0, -10});
    });
  }
  Camera* MakeCamera(Vec3 at, Vec3 lookAt) {
    Object* o = scene().CreateObject("Main Camera");
    o->SetTag("MainCamera");
    auto* c = o->AddComponent<Camera>();
    o->transform().SetPosition(at);
    o->transform().LookAt(lookAt);
    return c;
  }
  MeshRenderer* MakeBox(const std::string& name, Vec3 at, bool isStatic, float cull = 0) {
    Object* o = scene().CreateObject(name);
    o->SetStatic(isStatic);
    auto* r = o->AddComponent<MeshRenderer>();
    r->cullDistance = cull;
    o->transform().SetPosition(at);
    return r;
  }
  // What a renderer-by-renderer check finds in the main camera's view.
  static bool SeenOneByOne(MeshRenderer* r) {
    Camera* cam = Camera::main();
    if (!cam || !r->isActiveAndEnabled() || !r->meshPointer()) return false;
    return ViewVolume::Of(*cam).Sees(r->bounds(), r->cullDistance);
  }
};

TEST_F(SceneIndex, VisibilityThroughTheIndexMatchesCheckingEveryRenderer) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> p(-300, 300);
  std::vector<MeshRenderer*> all;
  for (int i = 0; i < 1500; ++i) {
    const bool isStatic = i % 3 != 0;
    const float cull = i % 7 == 0 ? 80.0f : 0.0f;
    all.push_back(MakeBox("Box " + std::to_string(i), {p(rng), p(rng) * 0.05f, p(rng)}, isStatic, cull));
  }
  for (int i = 0; i < 1500; i += 50) all[size_t(i)]->SetEnabled(false);
  for (int i = 25; i < 1500; i += 50) all[size_t(i)]->object().SetActive(false);
  Camera* cam = MakeCamera({0, 2, 0}, {0, 2, 10});
  cam->cullDistance = 200;
  for (int pose = 0; pose < 12; ++pose) {
    cam->transform().SetPosition({p(rng) * 0.5f, 2, p(rng) * 0.5f});
    cam->transform().SetEulerAngles({0, float(pose * 30), 0});
    // Moving boxes move; static ones stay.
    for (size_t i = 0; i < all.size(); i += 3)
      all[i]->transform().SetPosition(all[i]->transform().position() + Vec3(p(rng) * 0.05f, 0, p(rng) * 0.05f));
    RunFrames(1);
    int seen = 0;
    for (MeshRenderer* r : all) {
      ASSERT_EQ(r->isVisible(), SeenOneByOne(r)) << r->name() << " with the camera at pose " << pose;
      seen += r->isVisible();
    }
    EXPECT_GT(seen, 0) << "pose " << pose;
  }
  auto& index = RenderSystem::Of(scene());
  EXPECT_EQ(index.staticCount(), 1000u);
  EXPECT_EQ(index.movingCount(), 500u);
}

TEST_F(SceneIndex, RenderersThatLeaveTheSceneLeaveTheIndexAndSurvivorsOfALoadStayInIt) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  MeshRenderer* keep = MakeBox("Kept", {0, 0, 0}, false);
  MeshRenderer* gone = MakeBox("Gone", {1, 0, 0}, false);
  MeshRenderer* goneStatic = MakeBox("Gone static", {-1, 0, 0}, true);
  RunFrames(1);
  ASSERT_TRUE(gone->isVisible());
  ASSERT_TRUE(goneStatic->isVisible());
  Destroy(&gone->object());
  Destroy(goneStatic);
  RunFrames(2);  // freed at the first frame's end: the index must not touch them after
  auto& index = RenderSystem::Of(scene());
  EXPECT_EQ(index.movingCount(), 1u);
  EXPECT_EQ(index.staticCount(), 0u);

  DontDestroyOnLoad(&keep->object());
  SceneManager::LoadScene("Next");
  keep->SetVisible(false);
  RunFrames(1);
  EXPECT_TRUE(keep->isVisible()) << "the surviving renderer is in the new scene's index";
  EXPECT_EQ(RenderSystem::Of(scene()).movingCount(), 1u);
}

TEST_F(SceneIndex, StaticRenderersGoIntoChunksOfTheGroundAndTheirBatchesFollowChanges) {
  MakeCamera({0, 5, -20}, {0, 0, 0});
  auto red = std::make_shared<Material>("Red", Color(1, 0, 0, 1)), blue = std::make_shared<Material>("Blue", Color(0, 0, 1, 1));
  std::vector<MeshRenderer*> near;
  for (int i = 0; i < 4; ++i) {
    near.push_back(MakeBox("Near " + std::to_string(i), {float(i) * 3, 0, 5}, true));
    near.back()->sharedMaterials = {i % 2 ? blue : red};
  }
  MeshRenderer* lamp = MakeBox("Lamp", {2, 0, 8}, true, 50);
  lamp->mesh = "sphere";
  lamp->sharedMaterials = {red};
  MeshRenderer* far = MakeBox("Far", {200, 0, 5}, true);
  MeshRenderer* mirrored = MakeBox("Mirrored", {6, 0, 10}, true);
  mirrored->transform().SetLocalScale({-1, 1, 1});
  mirrored->sharedMaterials = {blue};
  // Set static after its renderer woke: what counts is the flag when the index places it.
  MeshRenderer* late = MakeBox("Late", {9, 0, 5}, false);
  late->object().SetStatic(true);
  late->sharedMaterials = {red};
  RunFrames(1);

  auto& index = RenderSystem::Of(scene());
  EXPECT_EQ(index.staticCount(), 8u);
  EXPECT_EQ(index.chunkCount(), 2u);
  const StaticChunk* chunk = index.ChunkOf(*near[0]);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk, index.ChunkOf(*late));
  EXPECT_NE(chunk, index.ChunkOf(*far));
  EXPECT_EQ(chunk->x, 0);
  EXPECT_EQ(index.ChunkOf(*far)->x, 3);

  // Every box, red or blue (one of them mirrored), in one merged batch whose vertices name their
  // colour in its palette; the sphere instanced.
  auto batches = chunk->Batches();
  ASSERT_EQ(batches.size(), 2u);
  const StaticBatch* boxes = nullptr;
  const StaticBatch* spheres = nullptr;
  for (const auto& b : batches) (b.merged ? boxes : spheres) = &b;
  ASSERT_TRUE(boxes && spheres);
  ASSERT_EQ(boxes->palette.size(), 2u);
  EXPECT_EQ(boxes->palette[0], red) << "slots in the order first met";
  EXPECT_EQ(boxes->palette[1], blue);
  const size_t boxVertices = Mesh::Primitive("box")->vertices.size();
  EXPECT_EQ(boxes->renderers, 6u);
  EXPECT_EQ(boxes->merged->vertices.size(), 6 * boxVertices);
  auto verticesOf = [](const StaticBatch& b, size_t slot) {
    return size_t(std::count_if(b.merged->vertices.begin(), b.merged->vertices.end(),
                                [&](const Vertex& v) { return v.uv.x == float(slot); }));
  };
  EXPECT_EQ(verticesOf(*boxes, 0), 3 * boxVertices) << "two near boxes and the late one are red";
  EXPECT_EQ(verticesOf(*boxes, 1), 3 * boxVertices);
  EXPECT_EQ(spheres->poses.size(), 1u);
  EXPECT_EQ(spheres->cullDistance, 50);
  EXPECT_EQ(spheres->mesh, Mesh::Primitive("sphere"));
  // Merged vertices are in world space: the boxes span x from -0.5 to 9.5.
  EXPECT_FLOAT_EQ(boxes->bounds.min.x, -0.5f);
  EXPECT_FLOAT_EQ(boxes->bounds.max.x, 9.5f);
  EXPECT_FLOAT_EQ(boxes->merged->bounds().max.x, 9.5f);
  // Every merged triangle keeps its front towards its normal, the mirrored box's too.
  const Mesh& m = *boxes->merged;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vertex &a = m.vertices[m.indices[t]], &v1 = m.vertices[m.indices[t + 1]], &v2 = m.vertices[m.indices[t + 2]];
    const Vec3 face = glm::cross(v1.position - a.position, v2.position - a.position);
    ASSERT_GT(glm::dot(face, a.normal), 0) << "triangle " << t / 3;
  }

  // A disabled member leaves the batches; enabled again it is back.
  const uint64_t before = chunk->version();
  near[0]->SetEnabled(false);
  EXPECT_GT(chunk->version(), before);
  auto redVertices = [&] {
    for (const auto& b : chunk->Batches())
      if (b.merged) return verticesOf(b, size_t(std::find(b.palette.begin(), b.palette.end(), red) - b.palette.begin()));
    return size_t(0);
  };
  EXPECT_EQ(redVertices(), 2 * boxVertices);
  near[0]->SetEnabled(true);
  EXPECT_EQ(redVertices(), 3 * boxVertices);
  // Its own material copy is one more colour of the palette; a see-through one, a batch of its own.
  near[0]->material()->SetColor(Color(0, 1, 0, 1));
  ASSERT_EQ(chunk->Batches().size(), 2u);
  for (const auto& b : chunk->Batches())
    if (b.merged) EXPECT_EQ(b.palette.size(), 3u);
  near[1]->material()->SetColor(Color(0, 1, 0, 0.5f));
  EXPECT_EQ(chunk->Batches().size(), 3u);
}

// How static renderers split into batches: by see-through or textured materials, by cull
// distance, by how thin they are (so markings can stop before buildings do), and by the size of
// a palette.
TEST_F(SceneIndex, StaticBatchesSplitByMaterialKindCullDistanceAndThinness) {
  MakeCamera({0, 5, -20}, {0, 0, 0});
  auto solid = std::make_shared<Material>("Solid", Color(0.5f, 0.5f, 0.5f, 1));
  auto glass = std::make_shared<Material>("Glass", Color(0.5f, 0.5f, 1, 0.4f));
  auto textured = std::make_shared<Material>("Poster", Color::White());
  textured->mainTexture = std::make_shared<Texture>(2, 2, Color::White());
  struct Case {
    const char* what;
    std::vector<std::tuple<Vec3, std::shared_ptr<Material>, float>> pieces;  // scale, material, cull distance
    size_t batches;
  };
  const Vec3 house{10, 12, 10}, line{0.15f, 0.01f, 3}, turnedLine{3, 0.01f, 0.15f};
  std::vector<Case> cases = {
      {"one solid colour", {{house, solid, 0}, {house, solid, 0}}, 1},
      {"glass apart", {{house, solid, 0}, {house, glass, 0}}, 2},
      {"a texture apart", {{house, solid, 0}, {house, textured, 0}}, 2},
      {"a cull distance apart", {{house, solid, 0}, {house, solid, 80}}, 2},
      {"road lines apart from houses", {{house, solid, 0}, {line, solid, 0}}, 2},
      {"lines alike whichever way they run", {{line, solid, 0}, {turnedLine, solid, 0}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<MeshRenderer*> pieces;
    for (const auto& [scale, mat, cull] : c.pieces) {
      MeshRenderer* r = MakeBox(c.what, {0, 0, 5}, true, cull);
      r->transform().SetLocalScale(scale);
      r->sharedMaterials = {mat};
      pieces.push_back(r);
    }
    EXPECT_EQ(BuildStaticBatches(pieces).size(), c.batches) << c.what;
  }
  // Thin pieces carry how thin they are; solid houses none (never left out for it).
  MeshRenderer* l = MakeBox("Line", {0, 0, 5}, true);
  l->transform().SetLocalScale(line);
  MeshRenderer* h = MakeBox("House", {0, 0, 5}, true);
  h->transform().SetLocalScale(house);
  EXPECT_FLOAT_EQ(BuildStaticBatches({l})[0].detail, 0.15f);
  EXPECT_EQ(BuildStaticBatches({h})[0].detail, 0);
  // Pieces in different 32 m squares of the ground merge apart, so that either can be left out.
  MeshRenderer* here = MakeBox("Here", {5, 0, 5}, true);
  MeshRenderer* nearHere = MakeBox("Near here", {20, 0, 20}, true);
  MeshRenderer* there = MakeBox("There", {40, 0, 5}, true);
  EXPECT_EQ(BuildStaticBatches({here, nearHere}).size(), 1u);
  EXPECT_EQ(BuildStaticBatches({here, there}).size(), 2u);
  // A thin ball (a lamp's globe) merges in the first of its coarser versions small enough to.
  MeshRenderer* globe = MakeBox("Globe", {0, 0, 5}, true);
  globe->mesh = "sphere";
  globe->transform().SetLocalScale({0.3f, 0.3f, 0.3f});
  auto globes = BuildStaticBatches({globe});
  ASSERT_EQ(globes.size(), 1u);
  ASSERT_TRUE(globes[0].merged);
  EXPECT_FALSE(globes[0].palette.empty());
  EXPECT_LE(globes[0].merged->vertices.size(), kMergeVertexLimit);

  // A full palette starts another batch.
  std::vector<MeshRenderer*> many;
  for (size_t i = 0; i <= kPaletteSize; ++i) {
    many.push_back(MakeBox("Colour " + std::to_string(i), {0, 0, 5}, true));
    many.back()->sharedMaterials = {std::make_shared<Material>("Paint", Color(float(i) / 100, 0, 0, 1))};
  }
  auto split = BuildStaticBatches(many);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].palette.size(), kPaletteSize);
  EXPECT_EQ(split[1].palette.size(), 1u);
}

// The graphics quality: one value for the run, brought into its ranges, outliving the scene it
// was set through; its draw distance stretches or shortens every cull distance.
TEST_F(SceneIndex, RenderQualityIsKeptInRangeAndItsDrawDistanceScalesCulling) {
  MakeCamera({0, 0, 0}, {0, 0, 1})->cullDistance = 200;
  MeshRenderer* prop = MakeBox("Prop", {0, 0, 60}, true, 50);  // its own cull distance
  MeshRenderer* tower = MakeBox("Tower", {0, 0, 180}, false);  // within the camera's
  auto& index = RenderSystem::Of(scene());
  EXPECT_EQ(index.quality().msaaSamples, 4) << "the defaults";
  EXPECT_EQ(index.quality().resolutionScale, 1.0f);

  struct Case {
    float drawDistance;
    bool propSeen, towerSeen;
  } cases[] = {{1.0f, false, true}, {1.5f, true, true}, {0.6f, false, false}};
  for (const Case& c : cases) {
    RenderQuality q;
    q.drawDistance = c.drawDistance;
    index.SetQuality(q);
    RunFrames(1);
    EXPECT_EQ(prop->isVisible(), c.propSeen) << c.drawDistance;
    EXPECT_EQ(tower->isVisible(), c.towerSeen) << c.drawDistance;
  }

  RenderQuality wild;
  wild.resolutionScale = 0.1f;
  wild.drawDistance = std::numeric_limits<float>::quiet_NaN();
  wild.msaaSamples = 64;
  index.SetQuality(wild);
  SceneManager::LoadScene("Next");
  RunFrames(1);
  const RenderQuality& kept = RenderSystem::Of(scene()).quality();
  EXPECT_EQ(kept.resolutionScale, 0.5f);
  EXPECT_EQ(kept.drawDistance, 1.0f) << "not a number: the default";
  EXPECT_EQ(kept.msaaSamples, 16);
  wild.resolutionScale = 3;
  wild.drawDistance = 0;
  wild.msaaSamples = -2;
  wild.shadows = false;
  RenderSystem::Of(scene()).SetQuality(wild);
  EXPECT_EQ(RenderSystem::CurrentQuality().resolutionScale, 1.0f);
  EXPECT_EQ(RenderSystem::CurrentQuality().drawDistance, 0.3f);
  EXPECT_EQ(RenderSystem::CurrentQuality().msaaSamples, 0);
  EXPECT_FALSE(RenderSystem::CurrentQuality().shadows);
}

// The occlusion buffer: a wall before the eye hides what lies wholly behind it, never what
// shows past its edge, stands before it or reaches the eye; only big solid boxes are walls.
TEST(OcclusionBuffer, AWallHidesOnlyWhatLiesWhollyBehindIt) {
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
  const Mat4 wall = glm::scale(glm::translate(Mat4(1), Vec3(0, 0, 20)), Vec3(20, 10, 1));  // 20 x 10 m, 20 m ahead
  struct Case {
    const char* what;
    Bounds box;
    bool hidden;
  } cases[] = {
      {"a house behind the wall", Box({0, 0, 60}, {8, 6, 8}), true},
      {"a tower over its top", Box({0, 10, 60}, {8, 20, 8}), false},
      {"a house past its edge", Box({35, 0, 60}, {8, 6, 8}), false},
      {"a box before it", Box({0, 0, 10}, {2, 2, 2}), false},
      {"a box through it", Box({0, 0, 20}, {2, 2, 4}), false},
      {"a box reaching the eye", Box({0, 0, 30}, {2, 2, 30}), false},
  };
  OcclusionBuffer buffer;
  buffer.Begin(proj, 0.3f);
  for (const Case& c : cases) EXPECT_FALSE(buffer.Hidden(c.box)) << c.what << ": nothing added yet";
  buffer.AddBox(wall);
  EXPECT_GT(buffer.coveredCells(), 0);
  for (const Case& c : cases) EXPECT_EQ(buffer.Hidden(c.box), c.hidden) << c.what;
  // A wall nearer than the trusted depth hides nothing.
  buffer.Begin(proj, 1.0f);
  buffer.AddBox(glm::scale(glm::translate(Mat4(1), Vec3(0, 0, 0.1f)), Vec3(20, 10, 1)));
  EXPECT_EQ(buffer.coveredCells(), 0);
  EXPECT_FALSE(buffer.Hidden(cases[0].box));
}

TEST_F(SceneIndex, ChunksNameTheirBigSolidBoxesAsOccluders) {
  MakeCamera({0, 5, -20}, {0, 0, 0});
  MeshRenderer* house = MakeBox("House", {10, 5, 10}, true);
  house->transform().SetLocalScale({12, 10, 12});
  MeshRenderer* bench = MakeBox("Bench", {20, 0, 10}, true);
  bench->transform().SetLocalScale({2, 1, 0.6f});
  MeshRenderer* glassHouse = MakeBox("Glass house", {30, 5, 10}, true);
  glassHouse->transform().SetLocalScale({12, 10, 12});
  glassHouse->sharedMaterials = {std::make_shared<Material>("Glass", Color(1, 1, 1, 0.3f))};
  MeshRenderer* dome = MakeBox("Dome", {40, 5, 10}, true);
  dome->mesh = "sphere";
  dome->transform().SetLocalScale({12, 10, 12});
  // Meshes of code's own count by what they say: a facade that fills its box does, the same
  // faces without the claim do not.
  for (bool solid : {true, false}) {
    auto walls = std::make_shared<Mesh>(*Mesh::Primitive("box"));
    walls->solidBox = solid;
    MeshRenderer* r = MakeBox(solid ? "Facade" : "Sculpture", {solid ? 50.0f : 60.0f, 5, 10}, true);
    r->SetMesh(walls);
    r->transform().SetLocalScale({12, 10, 12});
  }
  RunFrames(1);
  const StaticChunk* chunk = RenderSystem::Of(scene()).ChunkOf(*house);
  ASSERT_TRUE(chunk);
  ASSERT_EQ(chunk->Occluders().size(), 2u) << "the house and the facade";
  EXPECT_FLOAT_EQ(chunk->Occluders()[0][3].x, 10);
  EXPECT_FLOAT_EQ(chunk->Occluders()[1][3].x, 50);
  house->SetEnabled(false);
  EXPECT_EQ(chunk->Occluders().size(), 1u);
}

TEST_F(SceneIndex, SceneFilesMarkObjectsStaticOneByOne) {
  SceneFileDesc desc = ParseSceneText(R"({"name": "Town", "objects": [
      {"name": "Tower", "static": true, "components": [{"type": "MeshRenderer"}],
       "children": [{"name": "Flag", "components": [{"type": "MeshRenderer"}]}]},
      {"name": "Bus", "static": false, "components": [{"type": "MeshRenderer"}]}]})",
                                      "town.json");
  BuildObjects(desc.objects, scene(), nullptr, desc.file);
  RunFrames(1);
  Object* tower = scene().Find("Tower");
  ASSERT_TRUE(tower);
  EXPECT_TRUE(tower->isStatic());
  EXPECT_FALSE(scene().FindByPath("Tower/Flag")->isStatic()) << "children inherit nothing";
  EXPECT_FALSE(scene().Find("Bus")->isStatic());
  auto& index = RenderSystem::Of(scene());
  EXPECT_EQ(index.staticCount(), 1u);
  EXPECT_EQ(index.movingCount(), 2u);

  try {
    ParseSceneText(R"({"name": "Bad", "objects": [{"name": "Tower", "static": "yes"}]})", "bad.json");
    ADD_FAILURE() << "a static that is not a flag is refused";
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("field 'static': expected a flag"), std::string::npos) << e.what();
  }
}

}  // namespace
