// Loading a saved game and restoring its scene.
#pragma once

// Performs the load request posted in VMPendingWord (slot in bits 0-23).
void ILoadExec();
