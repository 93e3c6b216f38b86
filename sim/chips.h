// Particle and 3-D chips.
#pragma once

void ChipStep();  // one frame of every emitter and particle
