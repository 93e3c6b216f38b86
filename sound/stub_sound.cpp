// Stands in for the sound front end until it lands: nothing is loaded, and
// the play state is read from the sound layer.
#include "sound/sound.h"

int32_t SndModInit() { return 1; }
int32_t SndModSetWindow() { return 1; }
int32_t SndModExit() { return 1; }
int32_t SndLoad(const char*, int32_t) { return 0; }
int32_t SndIsPlaying(int32_t channel) {
  uint32_t flags = 0;
  return DSLgetStatus(channel, &flags) && (flags & kDSLStarted) ? 1 : 0;
}
int32_t SysVoicePlay(int32_t, int32_t, int32_t) { return 0; }
