// FormsPaintTest.cpp — what scripts draw, seen in images grabbed from the windows: drawing on a
// shown form's canvas stays through repaints, and a paint box's OnPaint handler draws at each paint.
#include "FormsBench.h"

#include "winlib/ExtCtrls.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

QImage Grab(TForm& form) { return form.Widget()->grab().toImage(); }

struct TDrawCase {
    const char* Name;
    const char* Script;
};

// The same red rectangle (10,10)-(50,40), drawn once the form shows and before it shows.
const TDrawCase DrawCases[] = {
    {"AfterShow", R"(application Draw;
start
  Self.Show;
  Self.Canvas.Brush.Color := clRed;
  Self.Canvas.Pen.Color := clRed;
  Self.Canvas.Rectangle(10, 10, 50, 40);
stop.)"},
    {"BeforeShow", R"(application Draw;
start
  Self.Canvas.Brush.Color := clRed;
  Self.Canvas.Pen.Color := clRed;
  Self.Canvas.Rectangle(10, 10, 50, 40);
  Self.Show;
stop.)"},
};

class FormCanvasDrawing : public testing::TestWithParam<TDrawCase> {};

TEST_P(FormCanvasDrawing, StaysThroughRepaints) {
    TFormsBench bench;
    ASSERT_EQ(bench.Run(GetParam().Script), std::vector<std::string>{});
    TForm& form = bench.Form();
    const auto check = [&](const char* when) {
        const QImage shot = Grab(form);
        EXPECT_EQ(QColor(shot.pixel(30, 25)), Red) << when;
        EXPECT_EQ(QColor(shot.pixel(49, 39)), Red) << when; // the rectangle leaves out (50, 40)
        EXPECT_NE(QColor(shot.pixel(50, 40)), Red) << when;
        EXPECT_NE(QColor(shot.pixel(5, 5)), Red) << when;
    };
    check("first paint");
    form.Widget()->repaint(); // uncovered: the window paints again
    check("repainted");
    form.Hide();
    form.Show();
    QCoreApplication::processEvents();
    check("shown again");
    form.Hide();
}

std::string DrawCaseName(const testing::TestParamInfo<TDrawCase>& param) { return param.param.Name; }

INSTANTIATE_TEST_SUITE_P(Forms, FormCanvasDrawing, testing::ValuesIn(DrawCases), DrawCaseName);

TEST(PaintBox, OnPaintDrawsAtEachPaint) {
    TFormsBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later; // the handler's lines after the run
    const std::vector<std::string> during = bench.Run(R"(application Painting;
var
  pb: TPaintBox;
  n: Integer;

procedure PaintIt(Sender: TObject);
start
  n := n + 1;
  print('paint ' + inttostr(n));
  pb.Canvas.Brush.Color := clBlue;
  pb.Canvas.Pen.Color := clBlue;
  pb.Canvas.Rectangle(0, 0, pb.Width, pb.Height);
stop;

start
  pb := TPaintBox.Create(Self);
  pb.Name := 'Box';
  Self.InsertControl(pb);
  pb.SetBounds(30, 20, 40, 30);
  pb.OnPaint := @PaintIt;
  Self.Show;
stop.)",
                                                      &exec, &later);
    // Every line is the handler's, whether the window painted during the run or after it.
    const auto painted = [&] {
        std::vector<std::string> all = during;
        all.insert(all.end(), later.begin(), later.end());
        return all;
    };
    TForm& form = bench.Form();
    QImage shot = Grab(form);
    EXPECT_EQ(painted(), std::vector<std::string>{"paint 1"});
    // The box covers (30,20)-(69,49) on the form.
    EXPECT_EQ(QColor(shot.pixel(30, 20)), Blue);
    EXPECT_EQ(QColor(shot.pixel(69, 49)), Blue);
    EXPECT_NE(QColor(shot.pixel(70, 50)), Blue);
    EXPECT_NE(QColor(shot.pixel(29, 19)), Blue);
    // Repaint runs the handler again.
    auto* box = dynamic_cast<TPaintBox*>(form.FindComponent("Box"));
    ASSERT_NE(box, nullptr);
    box->Repaint();
    Grab(form);
    EXPECT_EQ(painted(), (std::vector<std::string>{"paint 1", "paint 2"}));
    form.Hide();
}

} // namespace
} // namespace kelvory::hostlib::test
