// The signals that end the program in order: SIGTERM (kill, a desktop logout), SIGINT
// (Ctrl-C in a terminal) and SIGHUP (the terminal closed). Their handler only writes
// the signal's number as one byte into a pipe, which is safe inside a signal handler;
// the GUI thread watches the pipe's read end and runs the Quit command from there.
#pragma once

// Makes the pipe and installs the handler of the three signals, once per process.
// 0, or 1 (logged) when the pipe or a handler cannot be made.
int QuitSignalsInstall();
// The read end of the pipe (non-blocking), -1 before QuitSignalsInstall.
int QuitSignalsFd();
// Reads every byte waiting in the pipe; the number of the last signal read, or 0 when
// none was waiting.
int QuitSignalsTake();
