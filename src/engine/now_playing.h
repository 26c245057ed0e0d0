// The List window's panel of the current song: its front cover and its title, artist
// and album. GUI thread.
#pragma once

// Shows the names and cover of the song playing in the List window (none when nothing
// plays); nothing without the List window.
void ShowNowPlayingInList();
