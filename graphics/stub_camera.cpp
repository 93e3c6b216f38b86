// Stands in for the camera until it lands.
#include "graphics/camera.h"

int DXGLsetFov(float) { return 1; }
int DXGLsetCamera(float, float, float, float, float, float, float) { return 1; }
