/*
 * Registers showMaskGraphic, the mask's single setting, as a reflected field.
 */
#include "engine/ui/Mask.h"

#include "engine/core/Reflect.h"

namespace engine {

void Mask::Describe(Fields<Mask>& f) { f.Field("showMaskGraphic", &Mask::showMaskGraphic); }

}  // namespace engine
