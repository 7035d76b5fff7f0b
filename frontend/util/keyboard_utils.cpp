/*
 * Holds one provider in a function-local static and asks it per query; both key checks go through
 * the same empty-provider test.
 */
#include "frontend/util/keyboard_utils.h"

#include <utility>

namespace {
KeyStateProvider& provider() {
  static KeyStateProvider p;
  return p;
}
bool isDown(ModifierKey key) { return provider() ? provider()(key) : false; }
}  // namespace

bool isControlKeyDown() { return isDown(ModifierKey::Control); }
bool isShiftKeyDown() { return isDown(ModifierKey::Shift); }

KeyStateProvider setKeyStateProvider(KeyStateProvider p) {
  return std::exchange(provider(), std::move(p));
}
