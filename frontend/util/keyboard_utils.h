// State of the modifier keys. A headless program has no keyboard: the
// window program installs a provider; without one both keys read as up.
#pragma once

#include <functional>

enum class ModifierKey { Control, Shift };
using KeyStateProvider = std::function<bool(ModifierKey key)>;

bool isControlKeyDown();
bool isShiftKeyDown();
// Installs the provider (empty function: keys read as up). Returns the previous one.
KeyStateProvider setKeyStateProvider(KeyStateProvider provider);
