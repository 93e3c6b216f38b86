// The band-spectrum analyser over what is written into a channel.
#pragma once

#include <cstdint>

// Appends written PCM to the channel's analysis ring; 1, or 0 without one.
int32_t DSLdctPush(int32_t channel, uint32_t position, const void* source, uint32_t count);
