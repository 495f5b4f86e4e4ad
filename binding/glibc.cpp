// The signal hold and the read's waits with the GNU C library (Linux): the
// library's signals are blocked from the start of MAIN__, and unblocked only
// around the read(2) that refills the read statement's input, a stream of
// ours made with glibc's fopencookie, which it locks itself
// (__fsetlocking). That refill also gives the library the letter x for each
// byte past its character table (F2C_CLASSIFIED_BYTES, which the build sets
// where the table is too short). A C library without those two (the BSDs'
// and macOS's, which have funopen) needs a file of its own.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>

#include <signal.h>    // NOLINT(modernize-deprecated-headers): POSIX's sigset_t, sigprocmask
#include <stdio.h>     // NOLINT(modernize-deprecated-headers): glibc's fopencookie
#include <stdio_ext.h> // __fsetlocking
#include <sys/types.h> // ssize_t
#include <unistd.h>    // read, STDIN_FILENO

#include "f2c_binding.h"

// The stream of the statement in progress, which the read's start call sets
// to standard input and from which the statement takes every character, up
// to the end of the value's line.
extern "C" {
extern FILE *f__cf; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}

namespace {

// The mask from before the hold, which the read's waits put back. (The
// analyser knows no public header of glibc's for sigset_t: signal.h is.)
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables,misc-include-cleaner)
sigset_t unheld_signals;

// The refill of the read's stream: a signal already pending, or one that
// comes while read(2) waits, is handled here, and its handler ends the run.
ssize_t read_letting_signals_in(void * /*cookie*/, char *buffer, size_t size)
{
    sigset_t held;
    sigprocmask(SIG_SETMASK, &unheld_signals, &held);
    const ssize_t count = read(STDIN_FILENO, buffer, size);
    const int read_error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
#ifdef F2C_CLASSIFIED_BYTES
    std::ranges::replace_if(
        std::span(buffer, count > 0 ? static_cast<size_t>(count) : 0),
        [](char byte) { return static_cast<unsigned char>(byte) >= F2C_CLASSIFIED_BYTES; }, 'x');
#endif
    errno = read_error;
    return count;
}

} // namespace

void f2c::hold_signals()
{
    sigprocmask(SIG_BLOCK, nullptr, &unheld_signals);
    sigset_t held = unheld_signals;
    for (const library_signal &signal : library_signals) {
        sigaddset(&held, signal.number);
    }
    sigprocmask(SIG_SETMASK, &held, nullptr);
}

// The read statement gets a stream of ours over standard input in place of
// standard input's own, which is never read. It is fully buffered, so that
// the C library flushes no other stream before it refills this one, and the
// program locks it itself (FSETLOCKING_BYCALLER: it has one thread), so that
// its refill runs with no lock of the stream's taken either. A handler that
// ran with that lock taken gets through today only because glibc's stream
// locks are recursive, which glibc does not promise: exit flushes and
// unbuffers every stream, this one too.
void f2c::let_signals_in_while_waiting()
{
    static char buffer[BUFSIZ];
    errno = 0;
    FILE *input = fopencookie(nullptr, "r", {.read = read_letting_signals_in,
                                             .write = nullptr,
                                             .seek = nullptr,
                                             .close = nullptr});
    if (input == nullptr || std::setvbuf(input, buffer, _IOFBF, sizeof buffer) != 0) {
        f__fatal(errno != 0 ? errno : ENOMEM, "read start");
    }
    static_cast<void>(__fsetlocking(input, FSETLOCKING_BYCALLER));
    f__cf = input;
}
