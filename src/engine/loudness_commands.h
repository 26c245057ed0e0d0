// Tools > Scan Loudness: measures the loudness of every song file of the current list
// on a thread of its own (songlist/loudness_scan.h) and keeps the ReplayGain gains in
// the loudness cache (settings/loudness_cache.h). Its progress is shown in the main
// window's title ("Scan Loudness... n/N", then "Scan Loudness done"); Stop, or the
// menu item again, cancels it, and a cancelled scan writes nothing. Refused while a
// song plays. GUI thread.
#pragma once

// The menu item: starts a scan, or cancels the one that runs.
void OnMenuScanLoudness();
// True from the start of a scan until its end has been handled.
bool LoudnessScanRuns();
// Stop: a running scan ends at its next block of sound, without writing the cache.
void CancelLoudnessScan();
// The shutdown: cancels a running scan and waits for its thread.
void EndLoudnessScan();
