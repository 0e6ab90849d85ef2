#pragma once
// An input stream over bytes in memory whose asynchronous reads finish at once.
//
// The web view reads a scheme answer in 8 KiB pieces, asking for the next piece from the
// callback of the last. A GMemoryInputStream finishes every read in a later main-loop
// iteration, so a 1.6 MB script costs 200 iterations of the main thread, each behind every
// other event source. This stream hands over up to `run` pieces in one go (the callback of
// one read starts the next, nested) and only then yields to the main loop, which bounds
// the nesting and lets other work in between.
#include <gio/gio.h>

namespace sundew {

inline constexpr unsigned kBytesStreamRun = 64;

// A new stream (transfer full) over `bytes` (a reference is taken).
GInputStream* bytes_stream_new(GBytes* bytes, unsigned run = kBytesStreamRun);

// Deepest nesting of read callbacks this stream has reached (for tests).
unsigned bytes_stream_max_nesting(GInputStream* stream);

}  // namespace sundew
