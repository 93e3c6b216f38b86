// Stands in for the sound front end's playing and master levels until it lands.
#include "sound/sound.h"

int32_t SndPlayLoaded(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void SndBgmMVolSet(int32_t, int32_t) {}
void SndSeMVolSet(int32_t, int32_t) {}
void SndVoiceMVolSet(int32_t, int32_t) {}
