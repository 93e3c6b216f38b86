// The sound front end and the sound commands, as the rest of the engine
// reaches them: the interface sounds, the system voices, the master levels.
#pragma once

#include <cstdint>

#include "sound/sound_commands.h"
#include "sound/sound_front.h"
#include "sound/sound_layer.h"
