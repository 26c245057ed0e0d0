// Startup and shutdown of the program, and the README lookup.
#pragma once

// The startup, run once by the application object after the toolkit is up. Returns 1
// when the program can run, 0 when it must end (after one warning, or one log line
// when another instance runs and multiple instances are not allowed).
int OnInit_();
// The startup of a run without the toolkit (the headless converter): the home folder,
// the log and the paths of instance 1, its ReplayGain settings and, as with no list
// given, the default settings file (or the factory values). No window, no instance
// registry slot, no sound. 0, or 1 after a line on stderr.
int StartupHeadless();
// Releases everything in its fixed order and destroys the main window, which ends the
// run. Runs once; later calls do nothing.
void svShutdown();
// True once svShutdown has run.
bool svShutdownDone();
// Tests: runs the shutdown when a startup is still up, then allows the next startup.
void svStartupResetForTest();
// The "README" menu item: opens the first README found in the home folder, the folder
// current at startup, the program's folder or the installed copy beside it
// (<prefix>/share/sonivar/README).
void OnMenuReadme();
