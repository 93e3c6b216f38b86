// The sound layer and the sound front end.
#pragma once

#include <cstdint>

#include "sound/sound_layer.h"

int32_t SndModInit();
int32_t SndModSetWindow();  // 0 when the sound module is not set up
int32_t SndModExit();
int32_t SndLoad(const char* name, int32_t channel);
int32_t SndIsPlaying(int32_t channel);
int32_t SysVoicePlay(int32_t channel, int32_t group, int32_t entry);  // entry played, 0 = none
