// The camera and projection of the chips' 3-D view.
#pragma once

int DXGLsetFov(float numerator);  // field-of-view value; rebuilds the projection
int DXGLsetCamera(float x, float y, float z, float distance, float yaw, float pitch, float roll);
