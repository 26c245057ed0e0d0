// A fence around calls into a decoding library that can fault on hostile input (a
// division by zero or a wild pointer inside the library, on a song that passed every
// check we can make through the library's interface).
//
// svFencedCall runs fn(arg) on the calling thread. When fn raises SIGFPE, SIGSEGV,
// SIGBUS or SIGILL on that thread, the signal handler jumps back out of the library and
// svFencedCall returns the signal number; the library's state for that song is then
// unknown, so the caller gives the song up (fenced cleanup, or abandoning the handle).
// A fault outside a fence goes on to the handler that was installed before (the
// sanitizers' or the default one), so real crashes still stop the program.
//
// Cost: one sigsetjmp without the signal mask (no system call) per fenced call; the
// handlers are installed once, at the first call. fn must not hold locks or leave C++
// objects with destructors on the stack between the fence and the library call.
#pragma once

// 0 when fn returned, else the number of the signal that stopped it.
int svFencedCall(void (*fn)(void* arg), void* arg);

// svFencedCall over any callable f (a lambda capturing by reference).
template <typename F>
int svFenced(F& f) {
  return svFencedCall([](void* p) { (*static_cast<F*>(p))(); }, &f);
}
