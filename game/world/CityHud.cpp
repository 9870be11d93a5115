#include "game/world/CityHud.h"

#include "game/shell/ProfileStore.h"

namespace game {

void MoneyLabel::OnFrame() {
  engine::Text* t = label.Get();
  if (!t) return;
  const int32_t money = ProfileStore::ReadInt("money");
  if (money == shown_) return;
  shown_ = money;
  t->text = std::to_string(money);
}

void MoneyLabel::Describe(engine::Fields<MoneyLabel>& f) {
  // The amount on screen, as a number, for scripts that check what an event paid.
  f.Field("label", &MoneyLabel::label).ReadOnly("money", [](const MoneyLabel& m) { return int32_t(m.shown_); });
}

}  // namespace game
