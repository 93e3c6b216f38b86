/*
 * Checks the camera state behind DXGLgetCamera: a projection built from a field-of-view number,
 * viewport fractions and a far plane, and a view matrix built from a position, a distance and
 * three angles. The tests set values through the DXGLset functions, then read the shared state
 * back or push vectors through its matrices. Vectors are rows multiplied from the left, so a
 * translation sits in row 3. Camera and display are global, so the fixture resets the camera
 * before a test and both of them after it.
 */
#include "graphics/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "graphics/display.h"
#include "graphics/surface.h"
#include "platform/display.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class CameraTest : public ::testing::Test {
 protected:
  // Resets the camera alone; a test that needs a page also clears the headless display and calls
  // DXGLdisplayReset and DXGLinit itself.
  void SetUp() override { DXGLcameraReset(); }
  void TearDown() override {
    DXGLcameraReset();
    DXGLdisplayReset();
    platform::GetHeadlessDisplay().Clear();
  }
  static const Matrix4& Projection() { return DXGLgetCamera()->projection; }
  // With the full viewport, m[0][0] is the cotangent of half the horizontal angle. A field of view
  // of 0.5 gives m[0][0] = 2, and 2 x atan(1 / 2) is 53.13 degrees.
  static float FieldOfViewDegrees() { return 2.0f * std::atan(1.0f / Projection().m[0][0]) * 180.0f / kPi; }
  static Vector4 Through(const Matrix4& m, Vector4 v) {
    Vector4 out;
    Vec4Transform(&out, &v, &m);
    return out;
  }
  // Compares exactly, without a tolerance: -0.0 counts as zero, while a NaN makes the result
  // false, so a division by zero in the projection cannot pass as the zero matrix.
  static bool IsZero(const Matrix4& m) {
    for (const auto& row : m.m) {
      for (float value : row) {
        if (value != 0.0f) return false;
      }
    }
    return true;
  }
};

TEST_F(CameraTest, Defaults) {
  const CameraState* c = DXGLgetCamera();
  EXPECT_EQ(c->baseWidth, 800);
  EXPECT_EQ(c->baseHeight, 600);
  EXPECT_EQ(c->fovNumerator, 0.5f);
  EXPECT_EQ(c->fovDenominator, 1.0f);
  EXPECT_EQ(c->farPlane, 2000.0f);
  EXPECT_EQ(c->viewportFraction[2], 1.0f);
  EXPECT_EQ(c->viewport[0], 0);
  EXPECT_EQ(c->viewport[2], 800);
  EXPECT_EQ(c->viewport[3], 600);
  EXPECT_EQ(c->scaleX, 1.0f);
  EXPECT_EQ(c->scaleY, 1.0f);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) EXPECT_EQ(c->view.m[i][j], i == j ? 1.0f : 0.0f);
  }
}

TEST_F(CameraTest, FieldOfViewAndProjection) {
  ASSERT_EQ(DXGLsetFov(0.5f), 1);
  EXPECT_NEAR(FieldOfViewDegrees(), 53.13f, 0.01f);
  const Matrix4& m = Projection();
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], 2.6666667f);  // c x 800 / 600
  EXPECT_FLOAT_EQ(m.m[2][2], 1.00050025f);  // 2000 / 1999
  // This 1 copies the view depth into w, so the later division by w gives the perspective. The
  // near plane is at 1, which makes m[3][2] the negative of m[2][2].
  EXPECT_EQ(m.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -1.00050025f);
  EXPECT_EQ(m.m[3][3], 0.0f);
  EXPECT_EQ(m.m[0][1], 0.0f);
  ASSERT_EQ(DXGLsetFov(0.25f), 1);
  EXPECT_EQ(DXGLgetCamera()->fovNumerator, 0.25f);
  EXPECT_NEAR(FieldOfViewDegrees(), 28.07f, 0.01f);
  EXPECT_FLOAT_EQ(Projection().m[0][0], 4.0f);
}

TEST_F(CameraTest, ViewportRectangleAndScales) {
  platform::GetHeadlessDisplay().Clear();
  DXGLdisplayReset();
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  DXGLSurf* page = DXGLgetSurf(kSurfPage);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->pixels, nullptr);
  // Marks the bottom right pixel of the page. At x = 799 it lies outside the viewport set next,
  // which ends at 600, so finding it cleared shows that the clear covers more than the viewport.
  reinterpret_cast<uint32_t*>(page->pixels + 599 * page->pitch)[799] = 0xFFFFFFFF;

  ASSERT_EQ(DXGLsetViewport(0.25f, 0.0f, 0.75f, 1.0f, 2000.0f), 1);
  const CameraState* c = DXGLgetCamera();
  // The rectangle holds edges, not a size: 0.25 x 800 = 200 is the left one and 0.75 x 800 = 600
  // the right one. The scale is the covered share, 0.75 - 0.25 = 0.5.
  EXPECT_EQ(c->viewport[0], 200);
  EXPECT_EQ(c->viewport[1], 0);
  EXPECT_EQ(c->viewport[2], 600);
  EXPECT_EQ(c->viewport[3], 600);
  EXPECT_EQ(c->viewportOrigin[0], 200);
  EXPECT_EQ(c->viewportOrigin[1], 0);
  EXPECT_EQ(c->scaleX, 0.5f);
  EXPECT_EQ(c->scaleY, 1.0f);
  EXPECT_FLOAT_EQ(c->projection.m[1][1], 1.3333334f);  // c x 400 / 600 with c = 2
  EXPECT_EQ(reinterpret_cast<uint32_t*>(page->pixels + 599 * page->pitch)[799], 0u) << "the page is cleared";
}

TEST_F(CameraTest, FractionsTruncateTowardZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float left, top, right, bottom;
    int32_t rect[4];
  };
  // Fractions are multiplied by 800 or 600 and cut toward zero: 0.3333 x 800 = 266.64 gives 266,
  // and -0.0001 x 800 = -0.08 gives 0, not -1. NaN becomes 0, and huge values stop at 16777216 (2
  // to the 24th) on either side.
  const Case cases[] = {
      {0.3333f, 0.0f, 1.0f, 1.0f, {266, 0, 800, 600}},
      {-0.0001f, -0.5f, 0.5f, 0.9999f, {0, -300, 400, 599}},
      {nan, 0.0f, 1e30f, -1e30f, {0, 0, 16777216, -16777216}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(DXGLsetProjection(k.left, k.top, k.right, k.bottom, 2000.0f), 1);
    EXPECT_EQ(std::memcmp(DXGLgetCamera()->viewport, k.rect, sizeof k.rect), 0) << k.left << " " << k.right;
  }
  // The fraction is stored as given, although the pixel edge made from it was limited.
  EXPECT_EQ(DXGLgetCamera()->viewportFraction[2], 1e30f);
}

// A degenerate frustum is not an error: the setters still return 1 and store a zero matrix, which
// avoids dividing by zero.
TEST_F(CameraTest, FrustumWithNoExtentGivesTheZeroMatrix) {
  ASSERT_EQ(DXGLsetProjection(0.0f, 0.5f, 1.0f, 0.5f, 2000.0f), 1);  // no height
  EXPECT_TRUE(IsZero(Projection()));
  ASSERT_EQ(DXGLsetProjection(0.0f, 0.0f, 1.0f, 1.0f, 1.0f), 1);  // far on the near plane
  EXPECT_TRUE(IsZero(Projection()));
  // A valid projection in between shows that the state recovers, and that the zero matrix below
  // comes from the field of view and is not left over.
  ASSERT_EQ(DXGLsetProjection(0.0f, 0.0f, 1.0f, 1.0f, 2000.0f), 1);
  EXPECT_FALSE(IsZero(Projection()));
  ASSERT_EQ(DXGLsetFov(0.0f), 1);  // no field of view
  EXPECT_TRUE(IsZero(Projection()));
  Vector4 v{1, 2, 3, 1}, out;
  // The zero matrix turns the vector into one of length 0, and normalising that must give zeros,
  // not NaN.
  Vec4TransformNormalize(&out, &v, &Projection());
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.w, 0.0f);
}

TEST_F(CameraTest, TransformAndNormalise) {
  Matrix4 m;
  // Fills the matrix with 1 to 16 row by row, so swapped rows and columns would show: x is 1x1 +
  // 2x5 + 3x9 + 4x13 = 90.
  for (int i = 0; i < 16; i++) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
  Vector4 v{1, 2, 3, 4};
  const Vector4 out = Through(m, v);
  EXPECT_EQ(out.x, 90.0f);
  EXPECT_EQ(out.y, 100.0f);
  EXPECT_EQ(out.z, 110.0f);
  EXPECT_EQ(out.w, 120.0f);
  // Input and output are the same vector. Storing x before the other sums were done would spoil w,
  // which must still be 120.
  Vec4Transform(&v, &v, &m);  // in place
  EXPECT_EQ(v.w, 120.0f);

  Matrix4 identity;
  MatrixZero(&identity);
  for (int i = 0; i < 4; i++) identity.m[i][i] = 1.0f;
  Vector4 n{3, 0, -4, 0};
  Vec4TransformNormalize(&n, &n, &identity);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_FLOAT_EQ(n.z, -0.8f);
  Vector4 zero{0, 0, 0, 0};
  Vec4TransformNormalize(&n, &zero, &identity);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.z, 0.0f);
}

TEST_F(CameraTest, YawPitchRoll) {
  struct Case {
    float angles[3];  // about x, y, z
    Vector4 in, out;
  };
  const float half = kPi / 2;
  // The fifth row combines a pitch of 30 degrees with a yaw of 45: forward becomes x = z = cos 30
  // x sin 45 = 0.6123724 and y = -sin 30 = -0.5.
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3, 1}, {1, 2, 3, 1}},
      {{0, half, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},   // yaw turns forward to the right
      {{half, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}},  // pitch turns forward down
      {{0, 0, half}, {1, 0, 0, 0}, {0, 1, 0, 0}},   // roll turns right to up
      {{0.5235988f, 0.7853982f, 0}, {0, 0, 1, 0}, {0.6123724f, -0.5f, 0.6123724f, 0}},
      // Roll first, then pitch, then yaw: right -> up -> forward -> right.
      {{half, half, half}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {{half, half, half}, {0, 1, 0, 0}, {0, 0, 1, 0}},
  };
  for (const Case& k : cases) {
    Matrix4 r;
    MatrixYawPitchRoll(&r, k.angles);
    const Vector4 out = Through(r, k.in);
    EXPECT_NEAR(out.x, k.out.x, 1e-6f) << k.angles[0] << " " << k.angles[1] << " " << k.angles[2];
    EXPECT_NEAR(out.y, k.out.y, 1e-6f);
    EXPECT_NEAR(out.z, k.out.z, 1e-6f);
    EXPECT_EQ(out.w, k.out.w);
  }
}

TEST_F(CameraTest, ViewLooksAtThePositionFromTheDistance) {
  ASSERT_EQ(DXGLsetCamera(1.0f, 2.0f, 3.0f, 20.0f, 0.5235988f, 0.7853982f, 0.0f), 1);
  const CameraState* c = DXGLgetCamera();
  EXPECT_EQ(c->position[0], 1.0f);
  EXPECT_EQ(c->distance, 20.0f);
  EXPECT_EQ(c->angles[1], 0.7853982f);
  // The position lies straight ahead, 20 away; the eye is
  // position - 20 x (0.6123724, -0.5, 0.6123724).
  Vector4 seen = Through(c->view, Vector4{1, 2, 3, 1});
  EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
  EXPECT_NEAR(seen.y, 0.0f, 1e-5f);
  EXPECT_NEAR(seen.z, 20.0f, 1e-5f);
  EXPECT_EQ(seen.w, 1.0f);
  // This is the eye itself, 20 x 0.6123724 = 12.247448 back along x and z and 10 up, so it must
  // land on the origin of view space.
  seen = Through(c->view, Vector4{1 - 12.247448f, 2 + 10.0f, 3 - 12.247448f, 1});
  EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
  EXPECT_NEAR(seen.y, 0.0f, 1e-5f);
  EXPECT_NEAR(seen.z, 0.0f, 2e-5f);
  // With w 0 only the rotation acts.
  seen = Through(c->view, Vector4{0.6123724f, -0.5f, 0.6123724f, 0});
  EXPECT_NEAR(seen.z, 1.0f, 1e-6f);

  // DXGLsetView takes four components of each array and stores the fourth too; 0.5 and 9 are
  // markers that the DXGLsetCamera call below must leave in place.
  const float position[4] = {4, 5, 6, 0.5f};
  const float angles[4] = {0, 0, 0, 9};
  ASSERT_EQ(DXGLsetView(position, 2.0f, angles), 1);
  EXPECT_EQ(c->position[3], 0.5f);
  EXPECT_EQ(c->angles[3], 9.0f);
  ASSERT_EQ(DXGLsetCamera(7, 8, 9, 3, 0, 0, 0), 1);
  EXPECT_EQ(c->position[3], 0.5f) << "the camera sets x, y, z only";
  EXPECT_EQ(c->angles[3], 9.0f);
  seen = Through(c->view, Vector4{7, 8, 9, 1});
  EXPECT_EQ(seen.x, 0.0f);
  EXPECT_EQ(seen.z, 3.0f);
}

TEST_F(CameraTest, ModeSwitchKeepsFieldOfViewAndCamera) {
  platform::GetHeadlessDisplay().Clear();
  DXGLdisplayReset();
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  DXGLsetFov(0.25f);
  DXGLsetCamera(0.0f, 0.0f, 0.0f, 20.0f, 0.5235988f, 0.7853982f, 0.0f);
  // A copy by value is needed, since the pointer from DXGLgetCamera follows the live state and
  // would compare equal to itself.
  const CameraState before = *DXGLgetCamera();
  ASSERT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x304), 1);
  EXPECT_EQ(std::memcmp(&before, DXGLgetCamera(), sizeof before), 0);
}

}  // namespace
