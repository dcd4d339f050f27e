// Calculator.h — a working pocket calculator: the arithmetic (TCalculatorEngine) and the control
// that draws its display and buttons (TEsCalculator).
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/Persistent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

enum class TCalculatorKey : uint8_t {
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Point,
    Add,
    Subtract,
    Multiply,
    Divide,
    Equals,
    Negate,
    Percent,
    SquareRoot,
    Reciprocal,
    Clear,
    ClearEntry,
    Back,
    MemoryClear,
    MemoryRecall,
    MemoryStore,
    MemoryAdd,
};

// Works as a pocket calculator does: operators apply left to right as they come ("2+3*4=" is
// 20), a new operator right after another replaces it, and "=" applies the pending operator.
// Dividing by zero, the square root of a negative number, 1/0 and results beyond the range of a
// double show ErrorText; from then on only C and CE are taken. Nothing here raises.
class TCalculatorEngine {
public:
    static constexpr std::string_view ErrorText = "Error";
    // Digits an entry may hold; more are ignored.
    static constexpr size_t MaxDigits = 15;

    void Press(TCalculatorKey key);
    // Presses the keys the characters name: digits, '.', + - * /, '=', '%', 'C' (clear),
    // 'E' (clear entry), '<' (back), '~' (negate), 'Q' (square root), 'R' (1/x); others are ignored.
    void Input(std::string_view keys);
    // The text the display shows: the entry being typed, a result, or ErrorText.
    std::string Display() const;
    // The value the display shows (0 after an error).
    double Value() const;
    bool HasError() const { return m_error; }
    double Memory() const { return m_memory; }
    // Formats [value] as the display does: up to 15 significant digits, no trailing zeros.
    static std::string Format(double value);

private:
    enum class TOperation : uint8_t { None, Add, Subtract, Multiply, Divide };
    void Digit(char digit);
    void Operator(TOperation operation);
    void Equals();
    void Show(double value);
    void Fail();
    bool Apply(double operand);

    double m_accumulator = 0;
    TOperation m_pending = TOperation::None;
    std::string m_entry; // the digits being typed; empty when not typing
    bool m_typing = false;
    double m_shown = 0; // the value shown when not typing
    bool m_newOperand = false; // an operand was given since the last operator
    double m_memory = 0;
    bool m_error = false;
};

// The eight colours the calculator draws with.
class TCalculatorColors : public TPersistent {
    WINLIB_OBJECT
public:
    TCalculatorColors() = default;
    void Assign(const TPersistent* source) override;

    TColor DisabledMemoryButtons = clGrayText;
    TColor Display = clWindow;
    TColor DisplayText = clWindowText;
    TColor EditButtons = clBtnText;
    TColor FunctionButtons = clBtnText;
    TColor MemoryButtons = clBtnText;
    TColor NumberButtons = clBtnText;
    TColor OperatorButtons = clBtnText;

    TNotifyEvent OnChange;
};

// A caption drawn above the display, moved by its offsets.
class TCalculatorLabel : public TPersistent {
    WINLIB_OBJECT
public:
    TCalculatorLabel() = default;
    void Assign(const TPersistent* source) override;

    std::string Caption;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    bool Visible = true;

    TNotifyEvent OnChange;
};

class TEsCalculator : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TEsCalculator(TComponent* owner);
    ~TEsCalculator() override;

    TCalculatorColors* GetColors() const { return m_colors.get(); }
    void SetColors(TCalculatorColors* value);
    TCalculatorLabel* GetLabel() const { return m_label.get(); }
    void SetLabel(TCalculatorLabel* value);
    double GetValue() const { return m_engine.Value(); }
    std::string GetDisplay() const { return m_engine.Display(); }
    const TCalculatorEngine& Engine() const { return m_engine; }
    void PressKey(TCalculatorKey key);

    struct TButton {
        TCalculatorKey Key;
        const char* Caption;
        QRect Bounds;
    };
    // The buttons at the control's present size.
    std::vector<TButton> Buttons() const;
    // The display's rectangle.
    QRect DisplayRect() const;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool KeyPress(char& key) override;

private:
    int32_t LabelHeight() const;

    TCalculatorEngine m_engine;
    std::unique_ptr<TCalculatorColors> m_colors;
    std::unique_ptr<TCalculatorLabel> m_label;
};

} // namespace kelvory::winlib
