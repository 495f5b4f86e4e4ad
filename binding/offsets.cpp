// The library's file offsets f__cursor and f__hiwater, at the width the
// library reads and writes them.
//
// Debian's libf2c for 32-bit targets defines them in err.o as 32-bit off_t,
// while all of its other objects use them as 64-bit __off64_t: the start of a
// formatted write then stores 8 bytes into 4, over a neighbouring variable.
// Defined here, 64 bits wide, they take the place of err.o's in a static link
// and of the shared library's own in a dynamic one, where the executable
// exports them to the library.

#include <cstdint>

extern "C" {
std::int64_t f__cursor = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::int64_t f__hiwater = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}
