// The signal hold and the read's waits on Windows, which has no signal mask:
// the only one of the library's signals that comes from outside is the
// console's Ctrl-C, which the C runtime's own control handler turns into
// SIGINT on a thread of the console's.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h> // the console's control handlers

#include "f2c_binding.h"

// The read's character source, which its start call sets, and the
// library's own.
extern "C" {
extern int (*l_getc)(); // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
int t_getc();
}

namespace {

// Our control handler comes before the C runtime's and keeps the Ctrl-C
// from it, so that the library's handler runs in the program's own thread,
// and only where that thread waits for input. What it does with a Ctrl-C
// depends on where the program is, which the program and the handler change
// under one lock:
//
//   passed       before the hold: the C runtime's handler takes it
//   held         the write, a report, the STOP: kept, as held_interrupted
//   waiting      inside the read of a character: interrupted, and the read
//                is cancelled, again and again until the program takes it
//   interrupted  the program takes it once the read of the character
//                returns (taken), and raises SIGINT
//   taken        SIGINT is being raised: the run ends; a Ctrl-C is kept
//
// The program never holds the lock while it reads or writes, and the
// handler cancels only while the state is interrupted, when the program's
// one I/O is the read: a write is never cancelled.
enum class console_state : std::uint8_t {
    passed,
    held,
    held_interrupted,
    waiting,
    interrupted,
    taken
};

struct console_hold {
    SRWLOCK lock = SRWLOCK_INIT;
    console_state state = console_state::passed;
    HANDLE reading_thread = nullptr; // the program's thread, which the handler cancels
    HANDLE interrupted = nullptr;    // set as the state becomes interrupted
};

console_hold &hold()
{
    static console_hold the_hold;
    return the_hold;
}

void set_state(console_state to)
{
    console_hold &the_hold = hold();
    AcquireSRWLockExclusive(&the_hold.lock);
    the_hold.state = to;
    ReleaseSRWLockExclusive(&the_hold.lock);
}

// The program's steps into the read of a character and out of it: the
// state becomes next, unless it is interrupted, a Ctrl-C not taken yet;
// then the program takes it and raises SIGINT in its own thread, outside the
// lock. One step under the lock, so that no Ctrl-C comes between the look
// and the change.
struct step {
    console_state interrupted;
    console_state next;
};
constexpr step into_the_read{.interrupted = console_state::held_interrupted,
                             .next = console_state::waiting};
constexpr step out_of_the_read{.interrupted = console_state::interrupted,
                               .next = console_state::held};

void take(step step)
{
    console_hold &the_hold = hold();
    AcquireSRWLockExclusive(&the_hold.lock);
    const bool taken = the_hold.state == step.interrupted;
    the_hold.state = taken ? console_state::taken : step.next;
    ReleaseSRWLockExclusive(&the_hold.lock);
    if (taken) {
        static_cast<void>(std::raise(SIGINT));
        set_state(step.next); // SIGINT ignored: the run goes on
    }
}

BOOL WINAPI take_console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT) {
        return FALSE;
    }
    console_hold &the_hold = hold();
    AcquireSRWLockExclusive(&the_hold.lock);
    const console_state state = the_hold.state;
    if (state == console_state::held) {
        the_hold.state = console_state::held_interrupted;
    } else if (state == console_state::waiting) {
        the_hold.state = console_state::interrupted;
        SetEvent(the_hold.interrupted);
    }
    ReleaseSRWLockExclusive(&the_hold.lock);
    if (state == console_state::passed) {
        return FALSE;
    }
    // The read may not have begun yet, or may be between two reads of the C
    // runtime's: a cancel that finds no read is tried again, until the
    // program has taken the Ctrl-C.
    bool untaken = state == console_state::waiting;
    while (untaken) {
        AcquireSRWLockExclusive(&the_hold.lock);
        untaken = the_hold.state == console_state::interrupted;
        if (untaken) {
            static_cast<void>(CancelSynchronousIo(the_hold.reading_thread));
        }
        ReleaseSRWLockExclusive(&the_hold.lock);
        if (untaken) {
            Sleep(1);
        }
    }
    return TRUE;
}

// The list-directed read takes its characters through the library's l_getc,
// which its start call sets. A Ctrl-C during the wait would end the read as
// if the input had ended, with the library's report of an end of file, while
// the C runtime's handler ends the run on another thread: after the start
// call the read's characters come through read_character instead, the one
// place where the program waits, and where a Ctrl-C is taken. It also gives
// the library the letter x for each byte past its character table
// (F2C_CLASSIFIED_BYTES, which the build sets where the table is too short).
int read_character()
{
    take(into_the_read);
    const int character = t_getc();
    // A read that the console itself cancels as it takes a Ctrl-C or a
    // Ctrl-Break waits for the handler, which ends the run (Ctrl-Break) or
    // sets the state to interrupted.
    if (character == EOF && GetLastError() == ERROR_OPERATION_ABORTED && std::ferror(stdin) != 0) {
        static_cast<void>(WaitForSingleObject(hold().interrupted, INFINITE));
    }
    take(out_of_the_read);
#ifdef F2C_CLASSIFIED_BYTES
    if (character >= F2C_CLASSIFIED_BYTES) {
        return 'x';
    }
#endif
    return character;
}

} // namespace

void f2c::hold_signals()
{
    set_state(console_state::held);
    static_cast<void>(SetConsoleCtrlHandler(take_console_interrupt, TRUE));
}

// Call after the read's start call. Standard input gets a full buffer (the
// write has flushed its record, and a console still passes each line on as
// it ends), and the read's characters come through read_character, once the
// handles that the handler needs for it are made. The order matters: the
// state stays held until the first character is read, so that a Ctrl-C
// never finds the read begun and the handler not ready for it; one that
// came during the write, or comes now, is taken there.
void f2c::let_signals_in_while_waiting()
{
    static_cast<void>(std::setvbuf(stdin, nullptr, _IOFBF, BUFSIZ));
    console_hold &the_hold = hold();
    the_hold.interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (the_hold.interrupted == nullptr ||
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                        &the_hold.reading_thread, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        f__fatal(ENOMEM, "read start");
    }
    l_getc = read_character;
}
