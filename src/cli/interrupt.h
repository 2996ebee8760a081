#pragma once

// Ctrl-C (SIGINT) and SIGTERM ask the export to stop: runs end after the
// image in hand, so that every image on disk is whole. A second signal ends
// the program at once, for a run that does not stop.
void CatchInterrupts();

// Whether a stop was asked for.
bool Interrupted();
