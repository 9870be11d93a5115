/*
 * Exposes the blob shadow's three settings to reflection under their member names.
 */
#include "engine/render/BlobShadow.h"

namespace engine {

void BlobShadow::Describe(Fields<BlobShadow>& f) {
  f.Field("size", &BlobShadow::size).Field("lift", &BlobShadow::lift).Field("opacity", &BlobShadow::opacity);
}

}  // namespace engine
