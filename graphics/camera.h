// The camera and projection of the chips' 3-D view: a viewport given as
// fractions of the 800x600 screen, a left-handed perspective projection with a
// horizontal field of view, and a camera that looks at its position from a
// distance along three angles. The matrix and vector routines follow the D3DX
// conventions (row vectors, left-handed, rows stored in order) in single
// precision.
#pragma once

#include <cstdint>

struct Matrix4 {
  float m[4][4];  // m[row][column]
};

struct Vector4 {
  float x, y, z, w;
};

struct CameraState {
  int32_t baseWidth, baseHeight;  // 800, 600: what the fractions refer to
  float fovNumerator;             // tan of half the horizontal field of view, times the denominator
  float fovDenominator;           // also the near-plane distance
  float farPlane;
  float viewportFraction[4];      // left, top, right, bottom
  int32_t viewport[4];            // left, top, right, bottom in pixels
  int32_t viewportOrigin[2];      // left and top as the chips' projection places them
  float scaleX, scaleY;           // viewport width / 800 and height / 600
  Matrix4 projection;
  float position[4];              // the point the camera looks at
  float distance;                 // of the eye from the position
  float angles[4];                // about x (pitch), y (yaw), z (roll); the fourth is kept, not read
  Matrix4 view;                   // world to camera: built from position, distance and angles
};

const CameraState* DXGLgetCamera();  // the one camera
void DXGLcameraReset();              // the defaults: whole screen, numerator 0.5, far 2000, no projection yet, view at rest

// The viewport and projection of the fractions, then a cleared page 1001, the
// viewport origin and the scales.
int DXGLsetViewport(float left, float top, float right, float bottom, float farPlane);
// Stores the fractions and the far plane; the viewport rectangle and the projection.
int DXGLsetProjection(float left, float top, float right, float bottom, float farPlane);
int DXGLsetFov(float numerator);  // field-of-view value; rebuilds the projection
// Position, distance and the angles about x, y and z; then DXGLsetView.
int DXGLsetCamera(float x, float y, float z, float distance, float angleX, float angleY, float angleZ);
// Stores all of position, distance and angles and builds the view matrix: the
// eye sits at position + (0, 0, -distance) rotated by the angles.
int DXGLsetView(const float position[4], float distance, const float angles[4]);

// Perspective projection for near and far planes and horizontal field of view
// f (radians) over the current viewport rectangle. A frustum with no extent
// (zero viewport height, far equal to near, no field of view) gives the zero
// matrix rather than infinities.
Matrix4* XformMake(Matrix4* out, float nearPlane, float farPlane, float fieldOfView);
Matrix4* MatrixZero(Matrix4* out);
// Rotation by roll about z, then pitch about x, then yaw about y (angles y, x, z).
Matrix4* MatrixYawPitchRoll(Matrix4* out, const float angles[3]);
Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix4* m);           // v x m
Vector4* Vec4TransformNormalize(Vector4* out, const Vector4* v, const Matrix4* m);  // v x m to unit length (zero stays zero)
