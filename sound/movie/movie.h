// The movie player.
#pragma once

#include <cstdint>

extern int32_t MovieTeardown;  // 1 while a movie slot is being torn down

int32_t MovieInit();
int32_t MovieReset();
int32_t MovieRefresh();        // display-change hook; empty
int32_t MovieIsPlaying();      // 1 when any slot is in use
int32_t MovieClose(int32_t slot);  // -1 = all slots
int32_t MoviePushState();
int32_t MoviePopState();
int32_t MoviePollEvents();     // nonzero when a slot was serviced

// The playing slot whose id is `id`, or -1; LayerDraw holds that slot's lock
// while it draws from the movie's surface.
int32_t MovieFindById(int32_t id);
void MovieLockEnter(int32_t slot);
void MovieLockLeave(int32_t slot);
