#include "engine/now_playing.h"

void ShowNowPlayingInList() {}
