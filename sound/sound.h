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
// Plays the sound loaded on the channel under that name; the levels are percent.
int32_t SndPlayLoaded(const char* name, int32_t channel, int32_t a, int32_t b, int32_t level1, int32_t level2);
void SndBgmMVolSet(int32_t left, int32_t right);    // master level pairs in percent, applied at once
void SndSeMVolSet(int32_t left, int32_t right);
void SndVoiceMVolSet(int32_t left, int32_t right);
