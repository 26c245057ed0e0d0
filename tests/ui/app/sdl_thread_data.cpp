// SDL keeps a small per-thread record (its error text) for every thread that calls it;
// for threads it did not start, such as the play thread, the record is never given
// back. That is SDL's, not ours: the leak checker is told to pass over it in the tests
// that play through SDL.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }
