// The camera and projection of the chips' 3-D view.
#include "graphics/camera.h"

#include <cmath>

#include "graphics/present.h"
#include "graphics/surface.h"

namespace {

// The values before any set routine runs; the projection is built by the
// first of them (the start-up sets the field of view), the view is at rest.
constexpr CameraState DefaultCamera() {
  CameraState state{};
  state.baseWidth = 800;
  state.baseHeight = 600;
  state.fovNumerator = 0.5f;
  state.fovDenominator = 1.0f;
  state.farPlane = 2000.0f;
  state.viewportFraction[2] = 1.0f;
  state.viewportFraction[3] = 1.0f;
  state.viewport[2] = 800;
  state.viewport[3] = 600;
  state.scaleX = 1.0f;
  state.scaleY = 1.0f;
  for (int i = 0; i < 4; i++) state.view.m[i][i] = 1.0f;
  return state;
}

CameraState camera = DefaultCamera();

// Pixels from a fraction, truncated toward zero; a value that is no number or
// far off any screen is held to a range the pixel sums cannot overflow.
int32_t PixelOf(float value) {
  // 2^24 is exact as a float, and the difference of two such pixels still fits 32 bits.
  constexpr float kLimit = 16777216.0f;
  // NaN is the one value unequal to itself; converting it to an integer would be undefined.
  if (!(value == value)) return 0;
  if (value > kLimit) return static_cast<int32_t>(kLimit);
  if (value < -kLimit) return static_cast<int32_t>(-kLimit);
  return static_cast<int32_t>(value);
}

// Works from the stored camera: the denominator doubles as the near plane, and XformMake reads the
// viewport rectangle, so both must be up to date before the call. The default 0.5 / 1 gives 2 x
// atan(0.5), about 0.93 radians.
void RebuildProjection() {
  const float fieldOfView = 2.0f * std::atan(camera.fovNumerator / camera.fovDenominator);
  XformMake(&camera.projection, camera.fovDenominator, camera.farPlane, fieldOfView);
}

}  // namespace

const CameraState* DXGLgetCamera() { return &camera; }

void DXGLcameraReset() { camera = DefaultCamera(); }

int DXGLsetViewport(float left, float top, float right, float bottom, float farPlane) {
  // Must come first: the origin and scales below are taken from the pixel rectangle it stores.
  DXGLsetProjection(left, top, right, bottom, farPlane);
  DXGLfillRect(kSurfPage, nullptr, 0);
  camera.viewportOrigin[0] = camera.viewport[0];
  camera.viewportOrigin[1] = camera.viewport[1];
  // The factors are 1/800 and 1/600, so a viewport 400 pixels wide gives a scaleX of 0.5.
  camera.scaleX = static_cast<float>(camera.viewport[2] - camera.viewport[0]) * 0.00125f;
  camera.scaleY = static_cast<float>(camera.viewport[3] - camera.viewport[1]) * 0.0016666667f;
  return 1;
}

int DXGLsetProjection(float left, float top, float right, float bottom, float farPlane) {
  camera.viewportFraction[0] = left;
  camera.viewportFraction[1] = top;
  camera.viewportFraction[2] = right;
  camera.viewportFraction[3] = bottom;
  camera.viewport[0] = PixelOf(800.0f * left);
  camera.viewport[1] = PixelOf(600.0f * top);
  camera.viewport[2] = PixelOf(800.0f * right);
  camera.viewport[3] = PixelOf(600.0f * bottom);
  camera.farPlane = farPlane;
  // Comes last because it reads the new rectangle and far plane.
  RebuildProjection();
  return 1;
}

int DXGLsetFov(float numerator) {
  camera.fovNumerator = numerator;
  RebuildProjection();
  return 1;
}

int DXGLsetCamera(float x, float y, float z, float distance, float angleX, float angleY, float angleZ) {
  camera.position[0] = x;
  camera.position[1] = y;
  camera.position[2] = z;
  camera.distance = distance;
  camera.angles[0] = angleX;
  camera.angles[1] = angleY;
  camera.angles[2] = angleZ;
  // The fourth entries have no parameter here and are carried over from the present state.
  const float position[4] = {camera.position[0], camera.position[1], camera.position[2], camera.position[3]};
  const float angles[4] = {camera.angles[0], camera.angles[1], camera.angles[2], camera.angles[3]};
  return DXGLsetView(position, distance, angles);
}

int DXGLsetView(const float position[4], float distance, const float angles[4]) {
  for (int i = 0; i < 4; i++) {
    camera.position[i] = position[i];
    camera.angles[i] = angles[i];
  }
  camera.distance = distance;

  // The eye: the offset (0, 0, -distance) turned by the camera's rotation,
  // from the position. The view undoes the eye's translation, then the
  // rotation (its transpose).
  Matrix4 rotation;
  MatrixYawPitchRoll(&rotation, camera.angles);
  const Vector4 offset{0.0f, 0.0f, -distance, 0.0f};
  Vector4 turned;
  Vec4Transform(&turned, &offset, &rotation);
  const float eye[3] = {camera.position[0] + turned.x, camera.position[1] + turned.y, camera.position[2] + turned.z};
  Matrix4& view = camera.view;
  for (int row = 0; row < 3; row++) {
    // A rotation's transpose is its inverse, so no general matrix inversion is needed.
    for (int column = 0; column < 3; column++) view.m[row][column] = rotation.m[column][row];
    view.m[row][3] = 0.0f;
  }
  for (int column = 0; column < 3; column++) {
    // Minus the eye measured along each camera axis. With zero angles, position (0, 0, 0) and
    // distance 10, the eye is at z = -10 and m[3][2] is 10, so the position lies 10 in front of
    // the camera.
    view.m[3][column] = -(eye[0] * rotation.m[column][0] + eye[1] * rotation.m[column][1] + eye[2] * rotation.m[column][2]);
  }
  view.m[3][3] = 1.0f;
  return 1;
}

Matrix4* XformMake(Matrix4* out, float nearPlane, float farPlane, float fieldOfView) {
  MatrixZero(out);
  const float c = std::cos(fieldOfView / 2.0f) / std::sin(fieldOfView / 2.0f);
  const float width = static_cast<float>(camera.viewport[2] - camera.viewport[0]);
  const float height = static_cast<float>(camera.viewport[3] - camera.viewport[1]);
  const float q = farPlane / (farPlane - nearPlane);
  out->m[0][0] = c;
  // The field of view is horizontal, so the vertical scale takes in width / height: c = 2 on 800 x
  // 600 gives about 2.67.
  out->m[1][1] = c * width / height;
  // After division by w, depth runs from 0 at the near plane to 1 at the far plane: with near 1
  // and far 2000, z = 2000 gives q x 1999 = 2000, over w = 2000.
  out->m[2][2] = q;
  out->m[2][3] = 1.0f;
  out->m[3][2] = -q * nearPlane;
  for (const float* row : out->m) {
    for (int i = 0; i < 4; i++) {
      // One infinity or NaN from a zero divisor clears the whole matrix, so no half-valid
      // projection is returned.
      if (!std::isfinite(row[i])) return MatrixZero(out);
    }
  }
  return out;
}

Matrix4* MatrixZero(Matrix4* out) {
  for (auto& row : out->m) {
    for (float& value : row) value = 0.0f;
  }
  return out;
}

// Each of the first three rows is where one axis lands: a yaw of 90 degrees alone makes row 2 (1,
// 0, 0), turning z to x. Angles are in radians, and only three are read, so DXGLsetView can pass
// its array of four.
Matrix4* MatrixYawPitchRoll(Matrix4* out, const float angles[3]) {
  const float sinYaw = std::sin(angles[1]), cosYaw = std::cos(angles[1]);
  const float sinPitch = std::sin(angles[0]), cosPitch = std::cos(angles[0]);
  const float sinRoll = std::sin(angles[2]), cosRoll = std::cos(angles[2]);
  out->m[0][0] = sinRoll * sinPitch * sinYaw + cosRoll * cosYaw;
  out->m[0][1] = sinRoll * cosPitch;
  out->m[0][2] = sinRoll * sinPitch * cosYaw - cosRoll * sinYaw;
  out->m[0][3] = 0.0f;
  out->m[1][0] = cosRoll * sinPitch * sinYaw - sinRoll * cosYaw;
  out->m[1][1] = cosRoll * cosPitch;
  out->m[1][2] = cosRoll * sinPitch * cosYaw + sinRoll * sinYaw;
  out->m[1][3] = 0.0f;
  out->m[2][0] = cosPitch * sinYaw;
  out->m[2][1] = -sinPitch;
  out->m[2][2] = cosPitch * cosYaw;
  out->m[2][3] = 0.0f;
  out->m[3][0] = 0.0f;
  out->m[3][1] = 0.0f;
  out->m[3][2] = 0.0f;
  out->m[3][3] = 1.0f;
  return out;
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix4* m) {
  const Vector4 in = *v;  // out may be v
  // A row vector times the matrix, so row 3 holds the translation, scaled by w.
  out->x = m->m[0][0] * in.x + m->m[1][0] * in.y + m->m[2][0] * in.z + m->m[3][0] * in.w;
  out->y = m->m[0][1] * in.x + m->m[1][1] * in.y + m->m[2][1] * in.z + m->m[3][1] * in.w;
  out->z = m->m[0][2] * in.x + m->m[1][2] * in.y + m->m[2][2] * in.z + m->m[3][2] * in.w;
  out->w = m->m[0][3] * in.x + m->m[1][3] * in.y + m->m[2][3] * in.z + m->m[3][3] * in.w;
  return out;
}

Vector4* Vec4TransformNormalize(Vector4* out, const Vector4* v, const Matrix4* m) {
  Vec4Transform(out, v, m);
  // The length takes in all four components, w included; this is not a perspective division by w.
  const float length = std::sqrt(out->x * out->x + out->y * out->y + out->z * out->z + out->w * out->w);
  // Dividing by a zero length would give NaN.
  if (length == 0.0f) {
    *out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return out;
  }
  out->x = out->x / length;
  out->y = out->y / length;
  out->z = out->z / length;
  out->w = out->w / length;
  return out;
}
