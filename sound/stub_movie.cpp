// Stands in for the movie player until it lands: no movie ever plays.
#include "sound/movie/movie.h"

int32_t MovieTeardown = 0;

int32_t MovieInit() { return 1; }
int32_t MovieReset() { return 1; }
int32_t MovieRefresh() { return 1; }
int32_t MovieIsPlaying() { return 0; }
int32_t MovieClose(int32_t) { return 1; }
int32_t MoviePushState() { return 1; }
int32_t MoviePopState() { return 1; }
int32_t MoviePollEvents() { return 0; }
int32_t MovieFindById(int32_t) { return -1; }
void MovieLockEnter(int32_t) {}
void MovieLockLeave(int32_t) {}
