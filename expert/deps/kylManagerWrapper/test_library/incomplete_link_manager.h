// The link managers of the tests that lack entry points: their file names and what the entry
// points they do have answer.
#pragma once

#include <cstdint>

// A warning, so that a wrapper that called one would not fail.
inline constexpr int32_t kIncompleteLibraryAnswer = 1;

// Each lacks the entry points its name says.
inline constexpr const char* kLinkManagerWithoutTextRead = "kylmgr_without_utf8.dll";
inline constexpr const char* kLinkManagerWithoutDeviceList = "kylmgr_without_handles.dll";
inline constexpr const char* kLinkManagerWithoutSessionOrList = "kylmgr_without_init_handles.dll";
