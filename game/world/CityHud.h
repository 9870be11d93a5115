#pragma once
// The city screen's money readout: the profile's "money", refreshed when it changes.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class MoneyLabel : public engine::Component {
 public:
  engine::Ref<engine::Text> label;

  void OnFrame() override;
  static void Describe(engine::Fields<MoneyLabel>& f);

 private:
  int64_t shown_ = -1;
};

}  // namespace game
