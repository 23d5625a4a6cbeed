/*
 * Checks the vertical gradient mesh from its row positions to its triangles. Stops choose the
 * heights, the corner inset narrows each row to follow the rounded corners, and every row adds a
 * left and a right vertex, so vertex and index counts follow from the number of stops.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/paint/gradient_mesh.hpp"

using namespace wenlo_kit;

TEST(GradientMesh, StopCountsFollowTheCorners) {
  // Square corners give 32 equal steps, hence 33 stops. With radii, each arc has 9 stops and the
  // straight part adds its 31 inner ones.
  EXPECT_EQ(paint::gradient_stops(0, 40, 0, 0).size(), 33u);
  EXPECT_EQ(paint::gradient_stops(0, 40, 6, 6).size(), 9u + 31u + 9u);
  // A rectangle too short for a straight part keeps only its arcs, which meet in the middle.
  auto stops = paint::gradient_stops(0, 12, 6, 6);
  // Both arcs contribute a stop at height 6, so deduplication removes one of the 18.
  EXPECT_EQ(stops.size(), 18u);
  dedup_close_stops(stops);
  EXPECT_EQ(stops.size(), 17u);
}

TEST(GradientMesh, MeshShapeAndColours) {
  const GradientPair colors{Color32::from_rgb(0, 0, 0), Color32::from_rgb(200, 100, 0)};
  const MeshShape flat = paint::gradient_mesh(Rect{{10, 0}, {50, 40}}, CornerRadius{}, colors);
  // 33 rows of two vertices, with two triangles in each of the 32 strips between them. The assert
  // stops the test before front() or back() could read an empty vector.
  ASSERT_EQ(flat.vertices.size(), 66u);
  EXPECT_EQ(flat.indices.size(), 32u * 6u);
  EXPECT_EQ(flat.vertices.front().color, colors.top);
  EXPECT_EQ(flat.vertices.back().color, colors.bottom);
  EXPECT_FLOAT_EQ(flat.vertices[0].pos.x, 10);
  EXPECT_FLOAT_EQ(flat.vertices[1].pos.x, 50);

  const MeshShape round = paint::gradient_mesh(Rect{{0, 0}, {40, 40}}, CornerRadius::same(6), colors);
  // 49 stops give 98 vertices and 48 strips of 6 indices, which is 288.
  ASSERT_EQ(round.vertices.size(), 98u);
  EXPECT_EQ(round.indices.size(), 288u);
  // The first row sits on the tangent of the corner arcs, pulled in by the radius.
  EXPECT_FLOAT_EQ(round.vertices[0].pos.x, 6);
  EXPECT_FLOAT_EQ(round.vertices[1].pos.x, 34);
  // Even vertices are on the left and odd ones on the right, so the first strip is split along the
  // diagonal from 0 to 3.
  const std::vector<std::uint32_t> first{0, 1, 3, 0, 3, 2};
  EXPECT_EQ(std::vector<std::uint32_t>(round.indices.begin(), round.indices.begin() + 6), first);
}

TEST(GradientMesh, NoMeshForEqualColoursOrThinRectangles) {
  EXPECT_TRUE(paint::gradient_mesh(Rect{{0, 0}, {40, 40}}, CornerRadius::same(6), vec2_splat(Color32::from_rgb(1, 2, 3))).vertices.empty());
  const GradientPair colors{Color32::from_rgb(0, 0, 0), Color32::from_rgb(255, 255, 255)};
  EXPECT_TRUE(paint::gradient_mesh(Rect{{0, 0}, {0.5f, 40}}, CornerRadius{}, colors).vertices.empty());
  EXPECT_TRUE(paint::gradient_mesh(Rect{{0, 0}, {40, 0.4f}}, CornerRadius{}, colors).vertices.empty());
}

TEST(GradientMesh, CornerInsetAndStopDedup) {
  // The first two arguments are the distances from the top and bottom edges, followed by the two
  // radii. A radius of 0.1 is treated as square.
  EXPECT_FLOAT_EQ(paint::corner_inset(0, 40, 6, 6), 6);
  EXPECT_FLOAT_EQ(paint::corner_inset(6, 34, 6, 6), 0);
  EXPECT_FLOAT_EQ(paint::corner_inset(0, 40, 0.1f, 0), 0);
  EXPECT_FLOAT_EQ(paint::corner_inset(20, 0, 0, 6), 6);
  // Each stop is compared with the last one kept, not with its neighbour: 0.05 stays because 0.04
  // was already dropped and 0 is the reference.
  std::vector<float> stops{0, 0.04f, 0.05f, 0.2f, 0.24f, 0.3f};
  dedup_close_stops(stops);
  EXPECT_EQ(stops, (std::vector<float>{0, 0.05f, 0.2f, 0.3f}));
}
