// The signal hold and the read's waits on Windows, which has no signal mask:
// the only one of the library's signals that comes from outside is the
// console's Ctrl-C, which the C runtime's own control handler turns into
// SIGINT on a thread of the console's.

#include <csignal>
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
// from it, so that the library's handler runs in the program's own thread.
// While the signals are held, it keeps the Ctrl-C (the state goes from held
// to held with a Ctrl-C): release takes the state back to not held in one
// step, and raises SIGINT for one that came, once the record is out. During
// the read (read_until_interrupt), it cancels the read, which then raises
// SIGINT. Before the hold it passes the Ctrl-C on.
enum class console_hold : LONG { none, held, held_with_interrupt };
volatile LONG console_hold_state = static_cast<LONG>(console_hold::none);
HANDLE reading_thread = nullptr;
HANDLE read_interrupted = nullptr;

BOOL WINAPI take_console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT) {
        return FALSE;
    }
    if (InterlockedCompareExchange(&console_hold_state,
                                   static_cast<LONG>(console_hold::held_with_interrupt),
                                   static_cast<LONG>(console_hold::held)) !=
        static_cast<LONG>(console_hold::none)) {
        return TRUE;
    }
    if (reading_thread == nullptr) {
        return FALSE;
    }
    SetEvent(read_interrupted);
    static_cast<void>(CancelSynchronousIo(reading_thread));
    return TRUE;
}

void release_signals()
{
    if (InterlockedExchange(&console_hold_state, static_cast<LONG>(console_hold::none)) ==
        static_cast<LONG>(console_hold::held_with_interrupt)) {
        static_cast<void>(std::raise(SIGINT));
    }
}

// Standard input gets a full buffer before the read (setvbuf takes its
// lock), as it had before the read went through the binding: the write has
// flushed its record, and a console still passes each line on as it ends.
void buffer_input()
{
    static_cast<void>(std::setvbuf(stdin, nullptr, _IOFBF, BUFSIZ));
}

// The list-directed read takes its characters through the library's l_getc,
// which its start call sets. A Ctrl-C during the wait would end the read as
// if the input had ended, with the library's report of an end of file, while
// the C runtime's handler ends the run on another thread: after the start
// call the read's characters come through read_character instead, which
// raises SIGINT, in the program's own thread, once the read that the Ctrl-C
// cancelled returns. It also gives the library the letter x for each byte
// past its character table (F2C_CLASSIFIED_BYTES, which the build sets where
// the table is too short).
int read_character()
{
    const int character = t_getc();
#ifdef F2C_CLASSIFIED_BYTES
    if (character >= F2C_CLASSIFIED_BYTES) {
        return 'x';
    }
#endif
    if (character != EOF) {
        return character;
    }
    // A read cancelled, by the handler or by the console as it takes a
    // Ctrl-C or Ctrl-Break, waits for the handler: it ends the run (Ctrl-Break)
    // or has SIGINT raised here.
    const bool cancelled = GetLastError() == ERROR_OPERATION_ABORTED && std::ferror(stdin) != 0;
    if (WaitForSingleObject(read_interrupted, cancelled ? INFINITE : 0) == WAIT_OBJECT_0) {
        static_cast<void>(std::raise(SIGINT));
    }
    return character;
}

void read_until_interrupt()
{
    read_interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (read_interrupted == nullptr ||
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                        &reading_thread, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        reading_thread = nullptr; // a Ctrl-C goes on to the C runtime's handler
    }
    l_getc = read_character;
}

} // namespace

void f2c::hold_signals()
{
    static const bool installed = SetConsoleCtrlHandler(take_console_interrupt, TRUE) != 0;
    static_cast<void>(installed);
    InterlockedExchange(&console_hold_state, static_cast<LONG>(console_hold::held));
}

// Call after the read's start call: a Ctrl-C that came during the write
// raises SIGINT now, once the record is out; one during the read cancels it.
void f2c::let_signals_in_while_waiting()
{
    buffer_input();
    release_signals();
    read_until_interrupt();
}

// Call after the read's end call: a Ctrl-C that cancelled the read raises
// SIGINT now, in the program's own thread; one after it is kept, and never
// raised.
void f2c::hold_signals_again()
{
    InterlockedExchange(&console_hold_state, static_cast<LONG>(console_hold::held));
    if (read_interrupted != nullptr && WaitForSingleObject(read_interrupted, 0) == WAIT_OBJECT_0) {
        static_cast<void>(std::raise(SIGINT));
    }
}
