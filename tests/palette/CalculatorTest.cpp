// CalculatorTest.cpp — the calculator's arithmetic by key sequences, and its keys and buttons.
#include "PaletteTestSupport.h"

#include "winlib/Property.h"
#include "winlib/palette/Calculator.h"

#include <gtest/gtest.h>

namespace palette_test {
namespace {

// Keys as TCalculatorEngine::Input names them: C clear, E clear entry, < back, ~ negate,
// Q square root, R reciprocal.
TEST(CalculatorEngine, KeySequencesShowTheirResults) {
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"", "0"},
        {"12+7=", "19"},
        {"12+7", "7"},
        {"12+7+", "19"}, // the pending operator applies when the next comes
        {"2+3*4=", "20"}, // left to right, as a pocket calculator
        {"10-4-3=", "3"},
        {"6/4=", "1.5"},
        {"5+*3=", "15"}, // a second operator replaces the first
        {"0.1+0.2=", "0.3"},
        {"1..5+1=", "2.5"}, // one decimal point only
        {"007", "7"},
        {"9~", "-9"},
        {"9~~", "9"},
        {"3=~+1=", "-2"},
        {"200+10%", "20"}, // a percentage of the first operand
        {"200+10%=", "220"},
        {"50%", "0.5"},
        {"9Q", "3"},
        {"4R", "0.25"},
        {"1234<", "123"},
        {"1<", "0"},
        {"12+34E5=", "17"}, // clear entry keeps the sum going
        {"12+34C", "0"},
        {"12+34C5=", "5"},
        {"1234567890123456789", "123456789012345"}, // fifteen digits at most
        {"99999999999999*99999999999999=", "9.9999999999998e+27"},
        {"3-5=", "-2"},
        {"0~", "-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TCalculatorEngine engine;
        engine.Input(c.keys);
        EXPECT_EQ(engine.Display(), c.display);
        EXPECT_FALSE(engine.HasError());
    }
}

TEST(CalculatorEngine, InvalidOperationsShowTheErrorTextUntilCleared) {
    const char* failing[] = {
        "7/0=",
        "7/0+",
        "5~Q",
        "0R",
        "1/0",
        "99999999999999*99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999="
        "*99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999=*"
        "99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999=*"
        "99999999999999=*99999999999999=*99999999999999=*99999999999999=*99999999999999="};
    for (const char* keys : failing) {
        SCOPED_TRACE(keys);
        TCalculatorEngine engine;
        engine.Input(keys);
        if (std::string(keys) == "1/0") {
            // The division waits for its operand: nothing has failed yet.
            EXPECT_FALSE(engine.HasError());
            engine.Input("=");
        }
        EXPECT_TRUE(engine.HasError());
        EXPECT_EQ(engine.Display(), "Error");
        EXPECT_EQ(engine.Value(), 0);
        engine.Input("123+~QR%<="); // taken no further
        EXPECT_EQ(engine.Display(), "Error");
        engine.Input("C");
        EXPECT_EQ(engine.Display(), "0");
        engine.Input("2+2=");
        EXPECT_EQ(engine.Display(), "4");
    }
    TCalculatorEngine engine;
    engine.Input("7/0=E");
    EXPECT_FALSE(engine.HasError());
    EXPECT_EQ(engine.Display(), "0");
}

TEST(CalculatorEngine, MemoryKeysStoreRecallAddAndClear) {
    using K = TCalculatorKey;
    TCalculatorEngine engine;
    engine.Input("12");
    engine.Press(K::MemoryStore);
    engine.Input("C30");
    engine.Press(K::MemoryAdd);
    EXPECT_EQ(engine.Memory(), 42);
    engine.Input("+");
    engine.Press(K::MemoryRecall); // a recalled value is an operand like a typed one
    engine.Input("=");
    EXPECT_EQ(engine.Display(), "72");
    engine.Input("C"); // clearing the calculator keeps the memory
    EXPECT_EQ(engine.Memory(), 42);
    engine.Press(K::MemoryClear);
    engine.Press(K::MemoryRecall);
    EXPECT_EQ(engine.Display(), "0");
}

TEST(CalculatorControl, ButtonsAndKeysReachTheEngineAndTheValueIsReadable) {
    auto parent = MakeParent(240, 200);
    auto* calculator = new TEsCalculator(parent.get());
    calculator->SetParent(parent.get());
    calculator->SetBounds(0, 0, 240, 200);
    auto press = [&](TCalculatorKey key) {
        for (const auto& button : calculator->Buttons())
            if (button.Key == key) return test::Click(*calculator->Widget(), button.Bounds.center());
        FAIL() << "no button";
    };
    press(TCalculatorKey::Digit1);
    press(TCalculatorKey::Digit2);
    press(TCalculatorKey::Add);
    press(TCalculatorKey::Digit7);
    press(TCalculatorKey::Equals);
    EXPECT_EQ(calculator->GetDisplay(), "19");
    EXPECT_EQ(calculator->GetValue(), 19);
    const TPropInfo* value = calculator->ClassType().FindProperty("Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetFloat(*calculator), 19.0L);
    // Every one of the 27 keys has its button, none overlapping another.
    const auto buttons = calculator->Buttons();
    EXPECT_EQ(buttons.size(), 27u);
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(buttons[i].Bounds.intersects(buttons[j].Bounds));

    test::SendKey(*calculator->Widget(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    for (const char* key : {"6", "*", "7", "\r"})
        test::SendKey(*calculator->Widget(), key[0] == '\r' ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                      QString::fromLatin1(key));
    EXPECT_EQ(calculator->GetDisplay(), "42");
}

} // namespace
} // namespace palette_test
