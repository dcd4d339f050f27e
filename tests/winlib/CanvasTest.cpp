// CanvasTest.cpp — canvas drawing checked pixel by pixel on small images.
#include "winlib/Canvas.h"
#include "winlib/Picture.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// A canvas on a white image of the given size.
class CanvasTest : public testing::Test {
protected:
    // Replaces the image and points the canvas at it. SetUp makes a 16 by 16 one, and tests that
    // need another size call this again.
    void Make(int width, int height) {
        image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
        image->fill(Qt::white);
        // The fixture keeps the shared_ptr alive because a canvas whose image has been released
        // refuses to draw, as WithoutTargetRefusesToDraw shows.
        canvas.SetTarget(image);
    }
    void SetUp() override { Make(16, 16); }

    // The image as rows of characters: '.' white, '#' black, 'R' red, 'B' blue, '?' other.
    std::vector<std::string> Grid(int width, int height) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                // Reads go through GetPixel, so the grid holds TColor values. Any colour outside
                // the four shown becomes '?', which makes an unexpected blend visible in a failing
                // diff.
                switch (canvas.GetPixel(x, y)) {
                case clWhite: row += '.'; break;
                case clBlack: row += '#'; break;
                case clRed: row += 'R'; break;
                case clBlue: row += 'B'; break;
                default: row += '?'; break;
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::shared_ptr<QImage> image;
    TCanvas canvas;
};

using Rows = std::vector<std::string>;

TEST_F(CanvasTest, RectangleExcludesRightAndBottomEdges) {
    canvas.GetBrush()->SetColor(clRed);
    // The rectangle covers x 1 to 4 and y 1 to 3. The default pen draws the black outline of that
    // box and the red brush fills the 2 by 1 inside.
    canvas.Rectangle(1, 1, 5, 4);
    EXPECT_EQ(Grid(6, 5), (Rows{
                              "......",
                              ".####.",
                              ".#RR#.",
                              ".####.",
                              "......",
                          }));
}

TEST_F(CanvasTest, RectangleCornersMayComeInAnyOrder) {
    canvas.GetBrush()->SetStyle(bsClear);
    // The corners (4,3) and (1,0) are put in order as (1,0) to (4,3). The clear brush leaves the
    // inside white.
    canvas.Rectangle(4, 3, 1, 0);
    EXPECT_EQ(Grid(5, 4), (Rows{
                              ".###.",
                              ".#.#.",
                              ".###.",
                              ".....",
                          }));
}

// LineTo paints from the pen position up to, but not including, the end point. So (0,0) to (4,0)
// paints x 0 to 3, and (0,2) to (3,5) paints three diagonal pixels.
TEST_F(CanvasTest, LineToLeavesOutTheEndPixel) {
    canvas.MoveTo(0, 0);
    canvas.LineTo(4, 0);
    canvas.MoveTo(0, 2);
    canvas.LineTo(3, 5);
    canvas.MoveTo(5, 5);
    canvas.LineTo(5, 5); // zero length: nothing
    EXPECT_EQ(Grid(6, 6), (Rows{
                              "####..",
                              "......",
                              "#.....",
                              ".#....",
                              "..#...",
                              "......",
                          }));
    // The pen position ends at the last LineTo target, even though that call painted nothing.
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{5, 5}));
}

TEST_F(CanvasTest, PolygonFillsInsideAndOutlinesEveryEdge) {
    canvas.GetBrush()->SetColor(clRed);
    const TPoint box[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    // Polygon closes the shape back to its first point. Unlike Rectangle it includes the far
    // edges, so the outline runs over columns 1 to 5 and rows 1 to 4.
    canvas.Polygon(box);
    EXPECT_EQ(Grid(7, 6), (Rows{
                              ".......",
                              ".#####.",
                              ".#RRR#.",
                              ".#RRR#.",
                              ".#####.",
                              ".......",
                          }));
    image->fill(Qt::white);
    const TPoint corner[] = {{0, 0}, {3, 0}, {3, 3}};
    // Polyline does not close the shape and leaves out its end pixel (3,3), as LineTo does. The
    // pen position ends at the last point.
    canvas.Polyline(corner);
    EXPECT_EQ(Grid(5, 4), (Rows{
                              "####.",
                              "...#.",
                              "...#.",
                              ".....",
                          }));
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{3, 3}));
    // Empty point lists must draw nothing and return without error.
    canvas.Polygon({});
    canvas.Polyline({});
}

TEST_F(CanvasTest, PenModesCombinePenAndPixel) {
    // P is the pen colour, D the pixel already there and M the 24-bit mask. Each expected value
    // applies the mode bit by bit, cut to 24 bits by M: pmNot gives ~0x5A5A5A & 0xFFFFFF =
    // 0xA5A5A5.
    constexpr TColor P = 0x0F33CC;
    constexpr TColor D = 0x5A5A5A;
    constexpr TColor M = 0xFFFFFF;
    const struct {
        TPenMode mode;
        TColor expected;
    } cases[] = {
        {pmBlack, 0},
        {pmWhite, M},
        {pmNop, D},
        {pmNot, ~D & M},
        {pmCopy, P},
        {pmNotCopy, ~P & M},
        {pmMergePenNot, (P | ~D) & M},
        {pmMaskPenNot, P & ~D},
        {pmMergeNotPen, (~P | D) & M},
        {pmMaskNotPen, ~P & D},
        {pmMerge, P | D},
        {pmNotMerge, ~(P | D) & M},
        {pmMask, P & D},
        {pmNotMask, ~(P & D) & M},
        {pmXor, P ^ D},
        {pmNotXor, ~(P ^ D) & M},
    };
    canvas.GetPen()->SetColor(P);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The pixel is reset before each mode, so every mode starts from the same D. LineTo from
        // (0,0) to (1,0) paints exactly pixel (0,0).
        canvas.SetPixel(0, 0, D);
        canvas.GetPen()->SetMode(c.mode);
        canvas.MoveTo(0, 0);
        canvas.LineTo(1, 0);
        EXPECT_EQ(canvas.GetPixel(0, 0), c.expected);
    }
    // Xor twice restores the picture.
    canvas.GetPen()->SetMode(pmXor);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.SetPixel(2, 2, D);
    // Two xor outlines over the same frame cancel out. Corner (2,2) returns to D, and (5,3), which
    // lies on the right edge since x runs 2 to 5, returns to white.
    canvas.Rectangle(2, 2, 6, 6);
    canvas.Rectangle(2, 2, 6, 6);
    EXPECT_EQ(canvas.GetPixel(2, 2), D);
    EXPECT_EQ(canvas.GetPixel(5, 3), clWhite);
}

TEST_F(CanvasTest, PenModeAppliesToTheBrushToo) {
    // A psClear pen draws no outline, yet the brush fill still goes through pmXor. White xor white
    // gives black at (0,0), and (2,0) is past the excluded right edge.
    canvas.GetPen()->SetStyle(psClear);
    canvas.GetPen()->SetMode(pmXor);
    canvas.GetBrush()->SetColor(clWhite);
    canvas.Rectangle(0, 0, 2, 2);
    EXPECT_EQ(canvas.GetPixel(0, 0), clBlack); // white xor white
    EXPECT_EQ(canvas.GetPixel(2, 0), clWhite);
}

// Each hatch paints only its lines in the brush colour and leaves the rest white. The pattern
// repeats every 8 pixels, so column 8 matches column 0 in every case.
TEST_F(CanvasTest, HatchedBrushesPaintTheirPatternOnly) {
    const struct {
        TBrushStyle style;
        Rows rows;
    } cases[] = {
        {bsHorizontal, {"RRRRRRRRR", ".........", ".........", "........."}},
        {bsVertical, {"R.......R", "R.......R", "R.......R", "R.......R"}},
        {bsFDiagonal, {"R.......R", ".R.......", "..R......", "...R....."}},
        {bsBDiagonal, {".......R.", "......R..", ".....R...", "....R...."}},
        {bsCross, {"RRRRRRRRR", "R.......R", "R.......R", "R.......R"}},
        {bsDiagCross, {"R......RR", ".R....R..", "..R..R...", "...RR...."}},
        {bsClear, {".........", ".........", ".........", "........."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        // The image is cleared before each style so that the pixels one pattern leaves unpainted
        // do not show the previous pattern.
        image->fill(Qt::white);
        canvas.GetBrush()->SetColor(clRed);
        canvas.GetBrush()->SetStyle(c.style);
        canvas.FillRect(Rect(0, 0, 9, 4));
        EXPECT_EQ(Grid(9, 4), c.rows);
    }
}

TEST_F(CanvasTest, EllipseFillsInsideItsBox) {
    canvas.GetBrush()->SetColor(clRed);
    // The ellipse fits inside x and y 0 to 9. Its outline touches 0 and 9 on each axis, 10 stays
    // white, and the corner (0,0) lies outside the curve.
    canvas.Ellipse(0, 0, 10, 10);
    const struct {
        int x, y;
        TColor expected;
    } pixels[] = {
        {5, 5, clRed},    {1, 5, clRed},   {0, 0, clWhite},  {0, 5, clBlack}, {9, 5, clBlack},
        {10, 5, clWhite}, {5, 9, clBlack}, {5, 10, clWhite}, {5, 0, clBlack},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(canvas.GetPixel(p.x, p.y), p.expected);
    }
}

TEST_F(CanvasTest, ArcChordAndPieFollowTheRadialPoints) {
    // Each figure takes its bounding box, then a point on the start ray, then a point on the end
    // ray, all measured from the centre (10,10). (20,10) lies east of the centre and (10,0) north
    // of it.
    Make(21, 21);
    canvas.GetBrush()->SetColor(clRed);
    // Counter-clockwise from the ray to the east to the ray to the north: the upper-right quarter.
    const struct {
        const char* figure;
        int x, y;
        TColor expected;
    } pixels[] = {
        {"pie", 16, 4, clRed},   {"pie", 12, 8, clRed},    {"pie", 5, 5, clWhite},    {"pie", 15, 15, clWhite},
        {"pie", 5, 15, clWhite}, {"chord", 16, 4, clRed},  {"chord", 12, 8, clWhite}, {"chord", 5, 5, clWhite},
        {"arc", 19, 9, clBlack}, {"arc", 19, 10, clWhite}, {"arc", 0, 10, clWhite},   {"arc", 16, 4, clWhite},
    };
    std::string drawn;
    for (const auto& p : pixels) {
        // A figure is drawn only when the name changes, so all the rows for one figure must sit
        // next to each other in the table.
        if (drawn != p.figure) {
            image->fill(Qt::white);
            drawn = p.figure;
            if (drawn == "pie") canvas.Pie(0, 0, 20, 20, 20, 10, 10, 0);
            if (drawn == "chord") canvas.Chord(0, 0, 20, 20, 20, 10, 10, 0);
            if (drawn == "arc") canvas.Arc(0, 0, 20, 20, 20, 10, 10, 0);
        }
        SCOPED_TRACE(testing::Message() << p.figure << " " << p.x << "," << p.y);
        EXPECT_EQ(canvas.GetPixel(p.x, p.y), p.expected);
    }
    // Equal rays draw the whole ellipse.
    image->fill(Qt::white);
    // With equal start and end rays the pie covers the full ellipse, so (5,15) in the lower-left
    // quarter is red.
    canvas.Pie(0, 0, 20, 20, 20, 10, 20, 10);
    EXPECT_EQ(canvas.GetPixel(5, 15), clRed);
}

TEST_F(CanvasTest, RoundRectCutsItsCorners) {
    canvas.GetBrush()->SetStyle(bsClear);
    // The corners are rounded with a 6 by 6 ellipse. (0,0) and (9,9) fall outside the rounded
    // corners, while (3,0) and (0,5) still lie on the straight edges.
    canvas.RoundRect(0, 0, 10, 10, 6, 6);
    EXPECT_EQ(canvas.GetPixel(0, 0), clWhite);
    EXPECT_EQ(canvas.GetPixel(3, 0), clBlack);
    EXPECT_EQ(canvas.GetPixel(0, 5), clBlack);
    EXPECT_EQ(canvas.GetPixel(9, 9), clWhite);
}

TEST_F(CanvasTest, WidePensStraddleTheEdgeUnlessInsideFrame) {
    canvas.GetBrush()->SetColor(clRed);
    canvas.GetPen()->SetWidth(3);
    canvas.Rectangle(2, 2, 12, 12);
    // The 3-pixel pen is centred on the box edge at x 2 and on the last column, 11. The left edge
    // therefore covers x 1 to 3, the right edge x 10 to 12, and the red fill runs from 4 to 9.
    EXPECT_EQ(Grid(15, 7)[6], ".###RRRRRR###..");
    image->fill(Qt::white);
    canvas.GetPen()->SetStyle(psInsideFrame);
    canvas.Rectangle(2, 2, 12, 12);
    // psInsideFrame keeps the pen inside the box from 2 to 11, so the outline moves to x 2 to 4
    // and 9 to 11 and the fill shrinks to 5 to 8.
    EXPECT_EQ(Grid(15, 7)[6], "..###RRRR###...");
}

TEST_F(CanvasTest, DashedLinesFillGapsOnlyWithASolidBrush) {
    // At width 1 psDot paints 3 pixels on and 3 off, over x 0 to 12. The end pixel 13 is left out.
    canvas.GetPen()->SetStyle(psDot);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.MoveTo(0, 0);
    canvas.LineTo(13, 0);
    canvas.GetBrush()->SetColor(clRed);
    canvas.MoveTo(0, 1);
    canvas.LineTo(13, 1);
    // The gaps stay white under the clear brush. After the brush colour is set, the second line
    // fills its gaps in red.
    EXPECT_EQ(Grid(14, 2), (Rows{"###...###...#.", "###RRR###RRR#."}));
    // A dashed pen wider than one pixel draws solid.
    canvas.GetPen()->SetWidth(2);
    canvas.MoveTo(0, 4);
    canvas.LineTo(13, 4);
    // Pixel 4 falls in a gap at width 1, but at width 2 the line is solid.
    EXPECT_EQ(canvas.GetPixel(4, 4), clBlack);
}

TEST_F(CanvasTest, WideLinesAreRoundEndedBands) {
    // A width-3 line from x 2 to 10 on row 5 covers rows 4 to 6. Its round ends reach one pixel
    // past each end point, so x 1 and 11 are black and 0 and 12 are white; unlike a thin line, the
    // end point 10 is drawn.
    canvas.GetPen()->SetWidth(3);
    canvas.MoveTo(2, 5);
    canvas.LineTo(10, 5);
    const struct {
        int x, y;
        TColor expected;
    } pixels[] = {{6, 4, clBlack},  {6, 5, clBlack},  {6, 6, clBlack},  {6, 3, clWhite}, {6, 7, clWhite},
                  {10, 5, clBlack}, {11, 5, clBlack}, {12, 5, clWhite}, {1, 5, clBlack}, {0, 5, clWhite}};
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(canvas.GetPixel(p.x, p.y), p.expected);
    }
}

TEST_F(CanvasTest, FloodFillBorderAndSurface) {
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.Rectangle(1, 1, 6, 5);
    canvas.GetBrush()->SetColor(clRed);
    // fsBorder spreads from (3,2) until it meets black, so it fills the inside of the outline.
    // fsSurface spreads over connected white pixels from (0,0), which reaches the whole white ring
    // around the rectangle.
    canvas.FloodFill(3, 2, clBlack, fsBorder);
    canvas.GetBrush()->SetColor(clBlue);
    canvas.FloodFill(0, 0, clWhite, fsSurface);
    EXPECT_EQ(Grid(7, 6), (Rows{
                              "BBBBBBB",
                              "B#####B",
                              "B#RRR#B",
                              "B#RRR#B",
                              "B#####B",
                              "BBBBBBB",
                          }));
    // Nothing happens when the start pixel does not qualify, or lies outside.
    canvas.FloodFill(3, 2, clWhite, fsSurface);
    // (3,2) is now red rather than white and (1,1) is the black border itself, so neither fill
    // starts. (-1,40) lies outside the image.
    canvas.FloodFill(1, 1, clBlack, fsBorder);
    canvas.FloodFill(-1, 40, clBlue, fsSurface);
    EXPECT_EQ(canvas.GetPixel(3, 2), clRed);
}

TEST_F(CanvasTest, FloodFillWithAHatchEnds) {
    // The surface fill must still finish even though the cross hatch leaves the pixels between its
    // lines white, the very colour that qualifies pixels for the fill. (3,3) lies between the
    // lines and stays white.
    Make(64, 64);
    canvas.GetBrush()->SetColor(clRed);
    canvas.GetBrush()->SetStyle(bsCross);
    canvas.FloodFill(5, 5, clWhite, fsSurface);
    EXPECT_EQ(canvas.GetPixel(8, 3), clRed);
    EXPECT_EQ(canvas.GetPixel(3, 8), clRed);
    EXPECT_EQ(canvas.GetPixel(3, 3), clWhite);
}

TEST_F(CanvasTest, PixelsReadBackAndStayInside) {
    canvas.SetPixel(3, 4, 0x123456);
    EXPECT_EQ(canvas.GetPixel(3, 4), 0x123456);
    // clBtnFace reads back as 0xC0C0C0, so SetPixel stores a system colour as its RGB value.
    canvas.SetPixel(0, 0, clBtnFace);
    EXPECT_EQ(canvas.GetPixel(0, 0), 0xC0C0C0);
    // Reads outside the 16 by 16 image return -1 and writes there are ignored. This includes the
    // extreme INT32 pair, where any arithmetic on the coordinates could overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {16, 0}, {0, 16}, {INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(canvas.GetPixel(x, y), -1);
        canvas.SetPixel(x, y, clRed);
    }
}

// Every call here spans far more pixels than the image holds. Drawing therefore has to stay within
// the image, and extreme coordinates must not overflow.
TEST_F(CanvasTest, HugeCoordinatesStayCheap) {
    canvas.GetBrush()->SetColor(clRed);
    canvas.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(canvas.GetPixel(7, 7), clRed);
    canvas.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.Pie(INT32_MIN, 0, INT32_MAX, 10, INT32_MAX, 0, INT32_MIN, 0);
    canvas.MoveTo(-2000000000, 5);
    canvas.LineTo(2000000000, 5);
    EXPECT_EQ(canvas.GetPixel(0, 5), clBlack);
    EXPECT_EQ(canvas.GetPixel(15, 5), clBlack);
    // A pen INT32_MAX pixels wide covers the whole image, so the diagonal line paints (8,8).
    canvas.GetPen()->SetWidth(INT32_MAX);
    canvas.MoveTo(INT32_MIN, INT32_MIN);
    canvas.LineTo(INT32_MAX, INT32_MAX);
    EXPECT_EQ(canvas.GetPixel(8, 8), clBlack);
    // The outline of a huge figure lies far outside: the image shows only the brush.
    canvas.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(canvas.GetPixel(8, 8), clRed);
    // Text placed at the far corner must return without error.
    canvas.TextOut(INT32_MAX, INT32_MAX, "x");
}

TEST(Canvas, WithoutTargetRefusesToDraw) {
    // A canvas made through its class reference has no target, but it already has its font, pen
    // and brush.
    std::unique_ptr<TObject> made(TCanvas::StaticClass().Create());
    auto* canvas = made->As<TCanvas>();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->GetFont(), nullptr);
    ASSERT_NE(canvas->GetPen(), nullptr);
    ASSERT_NE(canvas->GetBrush(), nullptr);
    canvas->GetPen()->SetWidth(2); // the drawing objects work without a target
    // MoveTo only updates the pen position, so it works without a target. LineTo needs one and
    // throws.
    canvas->MoveTo(1, 1); // so does moving the pen
    try {
        canvas->LineTo(5, 5);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Canvas does not allow drawing");
    }
    EXPECT_THROW((void)canvas->GetPixel(0, 0), EInvalidOperation);
    // A canvas that outlives its image stops drawing too.
    auto image = std::make_shared<QImage>(4, 4, QImage::Format_RGB32);
    canvas->SetTarget(image);
    canvas->Rectangle(0, 0, 2, 2);
    // Releasing the last shared_ptr leaves the canvas without a target, so the next Rectangle
    // throws.
    image.reset();
    EXPECT_THROW(canvas->Rectangle(0, 0, 2, 2), EInvalidOperation);
}

TEST_F(CanvasTest, HandlesShareTheImageOfALivingCanvas) {
    TCanvas other;
    // Passing another canvas's handle makes both canvases share one image. An unknown handle
    // leaves the canvas with no target.
    other.SetHandle(canvas.GetHandle());
    other.SetPixel(1, 1, clRed);
    EXPECT_EQ(canvas.GetPixel(1, 1), clRed);
    TCanvas lonely;
    lonely.SetHandle(424242);
    EXPECT_FALSE(lonely.HasTarget());
}

TEST_F(CanvasTest, OnChangeFollowsDrawing) {
    int changes = 0;
    canvas.OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    canvas.Rectangle(0, 0, 3, 3);
    canvas.SetPixel(0, 0, clRed);
    canvas.MoveTo(0, 0);
    // Rectangle and SetPixel each fire OnChange once and MoveTo fires nothing, which makes 2.
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasTest, DrawCopiesABitmap) {
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.GetCanvas()->SetPixel(0, 0, clRed);
    bitmap.GetCanvas()->SetPixel(1, 1, clBlue);
    // Draw copies the 2 by 2 bitmap with its top-left at (3,4). The pixel (4,4) comes from the
    // bitmap's untouched (1,0), so a new bitmap starts white.
    canvas.Draw(3, 4, &bitmap);
    EXPECT_EQ(canvas.GetPixel(3, 4), clRed);
    EXPECT_EQ(canvas.GetPixel(4, 4), clWhite);
    EXPECT_EQ(canvas.GetPixel(4, 5), clBlue);
    // Stretching 2 by 2 into 4 by 4 turns each source pixel into a 2 by 2 block: (1,1) comes from
    // red (0,0) and (3,3) from blue (1,1).
    canvas.StretchDraw(Rect(0, 0, 4, 4), &bitmap);
    EXPECT_EQ(canvas.GetPixel(1, 1), clRed);
    EXPECT_EQ(canvas.GetPixel(3, 3), clBlue);
    // A null graphic must draw nothing and return without error.
    canvas.Draw(0, 0, nullptr);
}

TEST_F(CanvasTest, CopyRectCopiesBetweenAndWithinCanvases) {
    canvas.SetPixel(0, 0, clRed);
    canvas.SetPixel(1, 0, clBlue);
    // The arguments are the destination rectangle, the source canvas and the source rectangle.
    // Equal sizes copy pixel for pixel, even within one canvas.
    canvas.CopyRect(Rect(4, 4, 6, 5), canvas, Rect(0, 0, 2, 1));
    EXPECT_EQ(canvas.GetPixel(4, 4), clRed);
    EXPECT_EQ(canvas.GetPixel(5, 4), clBlue);
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    // A 2 by 1 source stretched to 4 by 2 doubles each pixel, which leaves row 2 of the bitmap
    // untouched.
    bitmap.GetCanvas()->CopyRect(Rect(0, 0, 4, 2), canvas, Rect(0, 0, 2, 1));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(3, 0), clBlue);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(0, 2), clWhite);
    // A source rectangle of extreme size must return without error.
    canvas.CopyRect(Rect(0, 0, 2, 2), canvas, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
}

TEST_F(CanvasTest, TextOutPaintsAnOpaqueBackgroundWithASolidBrush) {
    test::EnsureApplication();
    Make(80, 40);
    // The text is two spaces, so the only pixels painted are the background of the text box,
    // TextWidth by TextHeight.
    const int32_t width = canvas.TextWidth("  ");
    const int32_t height = canvas.TextHeight("  ");
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    canvas.GetBrush()->SetColor(clRed);
    canvas.TextOut(2, 3, "  ");
    EXPECT_EQ(canvas.GetPixel(2, 3), clRed);
    EXPECT_EQ(canvas.GetPixel(2 + width - 1, 3 + height - 1), clRed);
    EXPECT_EQ(canvas.GetPixel(2 + width, 3), clWhite);
    EXPECT_EQ(canvas.GetPixel(1, 3), clWhite);
    // TextOut moves the pen position to the right end of the text, on the same y.
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{2 + width, 3}));
    // A clear brush leaves the background; the glyphs are drawn in the font colour only.
    image->fill(Qt::white);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(clBlue);
    canvas.TextOut(0, 0, "WWW");
    int blue = 0;
    int other = 0;
    // Every pixel must be either the blue font colour or the untouched white, so blended edge
    // pixels would fail the count.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const TColor c = canvas.GetPixel(x, y);
            if (c == clBlue)
                ++blue;
            else if (c != clWhite)
                ++other;
        }
    }
    EXPECT_GT(blue, 0);
    EXPECT_EQ(other, 0);
}

} // namespace
} // namespace kelvory::winlib
