// The city layout (assets/city/layout.json). Any text is read or refused with a reason; a layout
// read builds a graph whose roads join known crossings, and snapping and a route search on it
// stay inside it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/navigator/CityLayout.h"
#include "platform/navigator/RouteSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto layout = platform::ParseCityLayout(text, &error);
  if (!layout) {
    if (error.empty()) std::abort();
    return 0;
  }
  auto graph = std::make_shared<const platform::RoadGraph>(platform::RoadGraph::FromLayout(*layout));
  if (graph->nodeCount() != layout->nodes.size() || graph->edgeCount() > layout->roads.size()) std::abort();
  for (size_t e = 0; e < graph->edgeCount(); ++e) {
    const auto& edge = graph->edge(int32_t(e));
    if (edge.a < 0 || edge.b < 0 || size_t(edge.a) >= graph->nodeCount() || size_t(edge.b) >= graph->nodeCount() ||
        !std::isfinite(edge.length))
      std::abort();
  }
  platform::RouteSearch search(graph, platform::Landmarks::Build(*graph, 2));
  const platform::Route r = search.Find({0, 0}, {100, 50});
  if (r.found && (!std::isfinite(r.length) || r.points.empty())) std::abort();
  return 0;
}
