#pragma once

// Ctrl-C (SIGINT) and SIGTERM ask the export to stop: runs end after the
// image in hand, so that every image on disk is whole. A second one ends the
// program at once, for a run that does not stop.
// A closed terminal (SIGHUP) and a reader gone from a pipe we write to
// (SIGPIPE) ask the same, but never end the program: they come again without
// anyone asking, and the write that met the closed pipe fails with EPIPE.
void CatchInterrupts();

// Whether a stop was asked for.
bool Interrupted();
