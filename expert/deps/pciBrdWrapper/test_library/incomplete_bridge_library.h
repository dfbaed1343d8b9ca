// The bridge library of the tests that lacks entry points: its file name, what it lacks and what
// the entry points it has answer.
#pragma once

#include <cstdint>

// A warning, so that a call that reaches the library is told apart from one that does not.
inline constexpr int32_t kIncompleteLibraryAnswer = 1;

// Lacks QvPciBrd_GetBridgeParent and QvPciBrd_EepromUpdate.
inline constexpr const char* kBridgeLibraryWithoutParentOrEeprom = "pcibrd_without_parent.dll";
