// The capture file: JSON lines. The first line is the header, then one line per driver call in
// the order of their sequence numbers, then, when recording stopped early, a line saying why, and
// last the summary:
//   {"format":"qvkylcap","version":1,"time":...,"os":...,"program":...,...}
//   {"seq":1,"t":0.000012,"thread":1,"lib":"qvkylmgr","fn":"kylManager_initialize",
//    "args":{...},"answer":0,"dur":0.000003}
//   {"stopped":"...","afterSeq":N}
//   {"summary":{"calls":{...},"failures":{...},"devices":N,"lines":N,...}}
// call_schema.h says how each function's arguments and answer are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvkylcap {

inline constexpr const char* kFormatName = "qvkylcap";
inline constexpr int64_t kFormatVersion = 1;
// The file name ending a person gives captures.
inline constexpr const char* kFileExtension = ".kylcap";

// The header line is written padded with blanks to this many bytes before its line end, so that
// it can be completed in place once the expert has told its version.
inline constexpr std::size_t kHeaderLineWidth = 1023;

// What recording stops at unless told otherwise.
inline constexpr uint64_t kDefaultMaxBytes = uint64_t{256} << 20;

} // namespace qvkylcap
