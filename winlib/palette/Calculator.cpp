// Calculator.cpp — the pocket calculator's arithmetic and its control.
#include "winlib/palette/Calculator.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ExtCtrls.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvory::winlib {

using namespace detail;

// ==== TCalculatorEngine ===========================================================================

std::string TCalculatorEngine::Format(double value) {
    // -0.0 compares equal to 0, so a negative zero (for example from negating 0) is shown as "0"
    // rather than "-0".
    if (value == 0) return "0"; // no "-0"
    char text[64];
    // General format with 15 significant digits drops trailing zeros and rounds away binary noise.
    // For example, 0.1 + 0.2 comes out as "0.3" and 1e20 as "1e+20". 64 characters is more than
    // such text needs.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

// While typing, the entry is shown exactly as typed, so a trailing point ("12.") or a "-0" stays
// visible until something commits the entry.
std::string TCalculatorEngine::Display() const {
    if (m_error) return std::string(ErrorText);
    if (m_typing) return m_entry;
    return Format(m_shown);
}

double TCalculatorEngine::Value() const {
    if (m_error) return 0;
    if (!m_typing) return m_shown;
    double value = 0;
    // The entry is parsed on every call; if from_chars cannot parse it, value keeps its initial 0.
    std::from_chars(m_entry.data(), m_entry.data() + m_entry.size(), value);
    return value;
}

// Non-finite values never reach the display; they become the error state instead. Ending typing
// here means the next digit starts a fresh entry rather than appending to the old one.
void TCalculatorEngine::Show(double value) {
    if (!std::isfinite(value)) {
        Fail();
        return;
    }
    m_shown = value;
    m_typing = false;
    m_entry.clear();
}

// Accumulator and memory are left as they are. Dropping the pending operator and the operand flag
// means nothing carries on from the failed calculation. While m_error is set, Press ignores every
// key except C and CE.
void TCalculatorEngine::Fail() {
    m_error = true;
    m_typing = false;
    m_entry.clear();
    m_pending = TOperation::None;
    m_newOperand = false;
}

// Each new entry starts from "0", which keeps m_entry non-empty while typing; Negate and Back rely
// on that.
void TCalculatorEngine::Digit(char digit) {
    if (!m_typing) {
        m_entry = "0";
        m_typing = true;
    }
    // Any digit or point counts as a new operand, so the next operator applies it instead of
    // replacing the pending one.
    m_newOperand = true;
    if (digit == '.') {
        // A second point in the same entry is ignored.
        if (m_entry.find('.') == std::string::npos) m_entry += '.';
        return;
    }
    // Only digits count toward MaxDigits; a sign or point does not, so "-1.5" holds two digits.
    const size_t digits =
        static_cast<size_t>(std::count_if(m_entry.begin(), m_entry.end(), [](char c) { return c >= '0' && c <= '9'; }));
    // A lone zero is replaced, not extended: "0" then 5 gives "5", and "-0" then 7 gives "-7".
    // "0." is not a lone zero, so 5 after it gives "0.5".
    if (m_entry == "0" || m_entry == "-0")
        m_entry.back() = digit;
    else if (digits < MaxDigits)
        m_entry += digit;
}

// Folds the operand into the accumulator with the pending operator; with none pending, the operand
// simply becomes the accumulator. For example, accumulator 2 with Add pending and operand 3 gives
// 5. On division by zero or a non-finite result such as 1e308 * 10, it calls Fail and returns
// false, and the accumulator keeps its old value.
bool TCalculatorEngine::Apply(double operand) {
    double result = m_accumulator;
    switch (m_pending) {
    case TOperation::None: result = operand; break;
    case TOperation::Add: result = m_accumulator + operand; break;
    case TOperation::Subtract: result = m_accumulator - operand; break;
    case TOperation::Multiply: result = m_accumulator * operand; break;
    case TOperation::Divide:
        if (operand == 0) {
            Fail();
            return false;
        }
        result = m_accumulator / operand;
        break;
    }
    if (!std::isfinite(result)) {
        Fail();
        return false;
    }
    m_accumulator = result;
    return true;
}

// Trace of "2+3*4=": "+" applies 2 with nothing pending (accumulator 2), "*" applies 3 to give 5,
// and "=" applies 4 to give 20. After "=", nothing is pending, so an operator pressed next takes
// the shown result as its first operand. Showing the accumulator also ends typing, so the next
// digit begins the second operand.
void TCalculatorEngine::Operator(TOperation operation) {
    // A second operator in a row only replaces the first.
    if (m_newOperand || m_pending == TOperation::None) {
        if (!Apply(Value())) return;
    }
    m_pending = operation;
    m_newOperand = false;
    Show(m_accumulator);
}

// With nothing pending, "=" only commits the typed entry, so "12." becomes 12. Clearing the
// pending operator afterwards means a second "=" repeats nothing.
void TCalculatorEngine::Equals() {
    if (m_pending == TOperation::None) {
        Show(Value());
        return;
    }
    if (!Apply(Value())) return;
    m_pending = TOperation::None;
    m_newOperand = false;
    Show(m_accumulator);
}

void TCalculatorEngine::Press(TCalculatorKey key) {
    using K = TCalculatorKey;
    // Assigning a fresh engine resets every field at once; memory is saved around the assignment
    // because C keeps it.
    if (key == K::Clear) {
        const double memory = m_memory;
        *this = TCalculatorEngine();
        m_memory = memory;
        return;
    }
    // CE drops only the entry and any error; the accumulator and pending operator stay, so "5+3",
    // CE, "4=" gives 9. Setting m_newOperand makes the next operator apply the shown 0 rather than
    // replace the pending one.
    if (key == K::ClearEntry) {
        m_error = false;
        m_typing = false;
        m_entry.clear();
        m_shown = 0;
        m_newOperand = true;
        return;
    }
    if (m_error) return;
    // Read once, before the key changes anything; the function and memory keys work on this value.
    const double current = Value();
    // A value a function key or memory recall puts on the display is an operand like a typed one.
    auto operand = [this](double value) {
        Show(value);
        // Show leaves m_newOperand alone, so it is set here. That way "5+", MR, "*" applies the
        // recalled value instead of just swapping the operator.
        m_newOperand = true;
    };
    switch (key) {
    case K::Digit0:
    case K::Digit1:
    case K::Digit2:
    case K::Digit3:
    case K::Digit4:
    case K::Digit5:
    case K::Digit6:
    case K::Digit7:
    case K::Digit8:
    // Digit0 to Digit9 are consecutive in the enum, so the offset from Digit0 is the digit: Digit7
    // gives '7'.
    case K::Digit9: Digit(static_cast<char>('0' + static_cast<int>(key) - static_cast<int>(K::Digit0))); break;
    case K::Point: Digit('.'); break;
    case K::Add: Operator(TOperation::Add); break;
    case K::Subtract: Operator(TOperation::Subtract); break;
    case K::Multiply: Operator(TOperation::Multiply); break;
    case K::Divide: Operator(TOperation::Divide); break;
    case K::Equals: Equals(); break;
    case K::Negate:
        // While typing, the sign is toggled on the entry text and typing continues: "12" becomes
        // "-12", and "-12" becomes "12".
        if (m_typing) {
            if (m_entry.front() == '-')
                m_entry.erase(0, 1);
            else
                m_entry.insert(0, 1, '-');
        } else {
            operand(-current);
        }
        break;
    // With an operator pending, the percentage is taken of the accumulator: "200+10%" shows 20,
    // and "=" then gives 220. With nothing pending, 50% shows 0.5.
    case K::Percent: operand(m_pending == TOperation::None ? current / 100 : m_accumulator * current / 100); break;
    case K::SquareRoot:
        // A negative value goes to the error state rather than producing NaN.
        if (current < 0)
            Fail();
        else
            operand(std::sqrt(current));
        break;
    case K::Reciprocal:
        // The reciprocal of zero goes straight to the error state.
        if (current == 0)
            Fail();
        else
            operand(1 / current);
        break;
    case K::Back:
        // Back only edits a typed entry; a shown result is not edited. Removing the last character
        // of "-5" leaves "-", which falls back to "0", as does an emptied entry.
        if (m_typing) {
            m_entry.pop_back();
            if (m_entry.empty() || m_entry == "-") m_entry = "0";
        }
        break;
    case K::MemoryClear: m_memory = 0; break;
    case K::MemoryRecall: operand(m_memory); break;
    // MS stores the value being shown, including an unfinished entry.
    case K::MemoryStore: m_memory = current; break;
    case K::MemoryAdd:
        // The sum is checked before it is stored, so on overflow memory keeps its old value and
        // the display shows the error.
        if (std::isfinite(m_memory + current))
            m_memory += current;
        else
            Fail();
        break;
    // Both are handled before the switch; they are listed so the switch names every key.
    case K::Clear:
    case K::ClearEntry: break;
    }
}

void TCalculatorEngine::Input(std::string_view keys) {
    using K = TCalculatorKey;
    // Each character becomes one Press, so "2+3=" acts exactly like pressing those four keys. '-'
    // always means Subtract and never puts a sign on the entry.
    for (char c : keys) {
        if (c >= '0' && c <= '9') {
            // The reverse of the Digit0 offset used in Press: '4' becomes Digit0 + 4.
            Press(static_cast<K>(static_cast<int>(K::Digit0) + (c - '0')));
            continue;
        }
        switch (c) {
        case '.': Press(K::Point); break;
        case '+': Press(K::Add); break;
        case '-': Press(K::Subtract); break;
        case '*': Press(K::Multiply); break;
        case '/': Press(K::Divide); break;
        case '=': Press(K::Equals); break;
        case '%': Press(K::Percent); break;
        case 'C': Press(K::Clear); break;
        case 'E': Press(K::ClearEntry); break;
        case '<': Press(K::Back); break;
        case '~': Press(K::Negate); break;
        case 'Q': Press(K::SquareRoot); break;
        case 'R': Press(K::Reciprocal); break;
        default: break;
        }
    }
}

// ==== TCalculatorColors and TCalculatorLabel ======================================================

namespace {
// Builds a property row from a pointer to a data member, so one template serves every plain field
// of the colours and the label.
template<class C, class V>
TPropInfo FieldProp(const char* name, V C::*field, const TTypeInfo& type) {
    // Setting a field tells the calculator, which repaints.
    return PropFn<C, V>(
        name, [field](const C& c) { return c.*field; },
        [field](C& c, V v) {
            // The field is written before OnChange fires, so the handler (a repaint, in
            // TEsCalculator) already sees the new value.
            c.*field = std::move(v);
            c.OnChange(&c);
        },
        type);
}
} // namespace

// The defaults listed here are the same values the header initialises each field with.
WINLIB_DEFINE_CLASS(TCalculatorColors, TPersistent, [](TClassMembers& m) {
    using C = TCalculatorColors;
    const TTypeInfo& color = ColorPropertyType();
    m.Add(FieldProp("DisabledMemoryButtons", &C::DisabledMemoryButtons, color).Default(clGrayText));
    m.Add(FieldProp("Display", &C::Display, color).Default(clWindow));
    m.Add(FieldProp("DisplayText", &C::DisplayText, color).Default(clWindowText));
    m.Add(FieldProp("EditButtons", &C::EditButtons, color).Default(clBtnText));
    m.Add(FieldProp("FunctionButtons", &C::FunctionButtons, color).Default(clBtnText));
    m.Add(FieldProp("MemoryButtons", &C::MemoryButtons, color).Default(clBtnText));
    m.Add(FieldProp("NumberButtons", &C::NumberButtons, color).Default(clBtnText));
    m.Add(FieldProp("OperatorButtons", &C::OperatorButtons, color).Default(clBtnText));
})

void TCalculatorColors::Assign(const TPersistent* source) {
    // Only another TCalculatorColors is copied field by field; any other source, null included,
    // goes to the base Assign.
    const auto* colors = source ? source->As<TCalculatorColors>() : nullptr;
    if (!colors) {
        TPersistent::Assign(source);
        return;
    }
    // Fields are set directly rather than through the property setters, so OnChange fires once at
    // the end instead of eight times.
    DisabledMemoryButtons = colors->DisabledMemoryButtons;
    Display = colors->Display;
    DisplayText = colors->DisplayText;
    EditButtons = colors->EditButtons;
    FunctionButtons = colors->FunctionButtons;
    MemoryButtons = colors->MemoryButtons;
    NumberButtons = colors->NumberButtons;
    OperatorButtons = colors->OperatorButtons;
    OnChange(this);
}

WINLIB_DEFINE_CLASS(TCalculatorLabel, TPersistent, [](TClassMembers& m) {
    using L = TCalculatorLabel;
    m.Add(FieldProp("Caption", &L::Caption, StringType()));
    m.Add(FieldProp("OffsetX", &L::OffsetX, IntegerType()).Default(0));
    m.Add(FieldProp("OffsetY", &L::OffsetY, IntegerType()).Default(0));
    // Default 1 stands for true; Caption has no default row.
    m.Add(FieldProp("Visible", &L::Visible, BooleanType()).Default(1));
})

void TCalculatorLabel::Assign(const TPersistent* source) {
    // As with the colours, only another label is copied; anything else goes to the base Assign.
    const auto* label = source ? source->As<TCalculatorLabel>() : nullptr;
    if (!label) {
        TPersistent::Assign(source);
        return;
    }
    Caption = label->Caption;
    OffsetX = label->OffsetX;
    OffsetY = label->OffsetY;
    Visible = label->Visible;
    OnChange(this);
}

// ==== TEsCalculator ===============================================================================

WINLIB_DEFINE_CLASS(TEsCalculator, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    // Colors and Label expose the owned objects; setting either copies values into them (see
    // SetColors).
    m.Add(Prop("Colors", &TEsCalculator::GetColors, &TEsCalculator::SetColors));
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("Label", &TEsCalculator::GetLabel, &TEsCalculator::SetLabel));
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    // Value has a getter only, so the property is read-only.
    m.Add(Prop("Value", &TEsCalculator::GetValue));
    PublishVisible(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

TEsCalculator::TEsCalculator(TComponent* owner)
    : TCustomControl(owner),
      m_colors(std::make_unique<TCalculatorColors>()),
      m_label(std::make_unique<TCalculatorLabel>()) {
    // The tab stop lets the control take focus and so receive the keys KeyPress handles.
    SetBounds(0, 0, 200, 160);
    SetTabStop(true);
    // Any change to a colour or label field, through its property or Assign, repaints the control.
    m_colors->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
    m_label->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
}

TEsCalculator::~TEsCalculator() = default;

// The values are copied into the owned object, so the caller keeps its own object; a null value is
// ignored.
void TEsCalculator::SetColors(TCalculatorColors* value) {
    if (value) m_colors->Assign(value);
}
void TEsCalculator::SetLabel(TCalculatorLabel* value) {
    if (value) m_label->Assign(value);
}

void TEsCalculator::PressKey(TCalculatorKey key) {
    m_engine.Press(key);
    Invalidate();
}

// A hidden or empty label takes no space, so the display moves up to the top edge.
int32_t TEsCalculator::LabelHeight() const {
    if (!m_label->Visible || m_label->Caption.empty()) return 0;
    return QFontMetrics(GetFont()->ToQFont()).height() + 2;
}

QRect TEsCalculator::DisplayRect() const {
    // Example: with font height 13, no label and width 200, this gives QRect(2, 2, 196, 19).
    const int h = QFontMetrics(GetFont()->ToQFont()).height() + 6;
    return QRect(2, 2 + LabelHeight(), std::max(GetWidth() - 4, 0), h);
}

// Rebuilt from the current size on every call, so the buttons follow resizing; hit testing and
// painting both use it.
std::vector<TEsCalculator::TButton> TEsCalculator::Buttons() const {
    using K = TCalculatorKey;
    // Six columns; the edit keys take two each on the first row.
    static constexpr struct {
        K key;
        const char* caption;
        int column, row, span;
    } Layout[] = {
        {K::Back, "Back", 0, 0, 2},       {K::ClearEntry, "CE", 2, 0, 2}, {K::Clear, "C", 4, 0, 2},
        {K::MemoryClear, "MC", 0, 1, 1},  {K::Digit7, "7", 1, 1, 1},      {K::Digit8, "8", 2, 1, 1},
        {K::Digit9, "9", 3, 1, 1},        {K::Divide, "/", 4, 1, 1},      {K::SquareRoot, "sqrt", 5, 1, 1},
        {K::MemoryRecall, "MR", 0, 2, 1}, {K::Digit4, "4", 1, 2, 1},      {K::Digit5, "5", 2, 2, 1},
        {K::Digit6, "6", 3, 2, 1},        {K::Multiply, "*", 4, 2, 1},    {K::Percent, "%", 5, 2, 1},
        {K::MemoryStore, "MS", 0, 3, 1},  {K::Digit1, "1", 1, 3, 1},      {K::Digit2, "2", 2, 3, 1},
        {K::Digit3, "3", 3, 3, 1},        {K::Subtract, "-", 4, 3, 1},    {K::Reciprocal, "1/x", 5, 3, 1},
        {K::MemoryAdd, "M+", 0, 4, 1},    {K::Digit0, "0", 1, 4, 1},      {K::Negate, "+/-", 2, 4, 1},
        {K::Point, ".", 3, 4, 1},         {K::Add, "+", 4, 4, 1},         {K::Equals, "=", 5, 4, 1},
    };
    const QRect display = DisplayRect();
    // QRect::bottom is top + height - 1, so with the display above (bottom 20) the buttons start
    // at y 23.
    const int top = display.bottom() + 3;
    // Continuing the example at 200 by 160: cells are 196 / 6 = 32 wide and (160 - 23 - 2) / 5 =
    // 27 high. The max with 1 keeps cells non-empty on a very small control.
    const int cellWidth = std::max((GetWidth() - 4) / 6, 1);
    const int cellHeight = std::max((GetHeight() - top - 2) / 5, 1);
    std::vector<TButton> buttons;
    for (const auto& b : Layout)
        buttons.push_back(
            {b.key, b.caption,
             QRect(2 + b.column * cellWidth, top + b.row * cellHeight, cellWidth * b.span - 1, cellHeight - 1)});
    return buttons;
}

void TEsCalculator::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // Only left clicks on an enabled control press a button, and the first button containing the
    // point wins. The base MouseDown runs either way, so ordinary mouse events still happen.
    if (button == TMouseButton::mbLeft && GetEnabled()) {
        for (const TButton& b : Buttons()) {
            if (b.Bounds.contains(x, y)) {
                PressKey(b.Key);
                break;
            }
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

bool TEsCalculator::KeyPress(char& key) {
    // The base class gets the key first; if it consumed it, the calculator does nothing.
    if (TCustomControl::KeyPress(key)) return true;
    switch (key) {
    case '\r': PressKey(TCalculatorKey::Equals); return true;
    case '\b': PressKey(TCalculatorKey::Back); return true;
    case '\x1b': PressKey(TCalculatorKey::Clear); return true;
    // A comma works as the decimal point as well as '.'.
    case ',': PressKey(TCalculatorKey::Point); return true;
    default: break;
    }
    // Only digits and these operator characters are passed to Input. Letters Input understands,
    // such as 'C' or 'Q', are not passed on from the keyboard.
    if ((key >= '0' && key <= '9') || std::string_view(".+-*/=%").find(key) != std::string_view::npos) {
        m_engine.Input(std::string_view(&key, 1));
        Invalidate();
        return true;
    }
    // Returning false leaves every other key unhandled.
    return false;
}

void TEsCalculator::PaintControl(QPainter& painter) {
    using K = TCalculatorKey;
    painter.fillRect(0, 0, GetWidth(), GetHeight(), QtColor(GetColor()));
    const QFont font = GetFont()->ToQFont();
    painter.setFont(font);
    // LabelHeight is 0 for a hidden or empty label, so nothing is drawn for it.
    if (const int lh = LabelHeight()) {
        painter.setPen(QtColor(GetFont()->GetColor()));
        // The offsets move only the caption; the display's position depends on LabelHeight alone.
        painter.drawText(QRect(2 + m_label->OffsetX, 2 + m_label->OffsetY, GetWidth() - 4, lh),
                         Qt::AlignLeft | Qt::AlignVCenter, ToQString(m_label->Caption));
    }
    QRect display = DisplayRect();
    Frame3D(painter, display, clBtnShadow, clBtnHighlight, 1);
    painter.fillRect(display, QtColor(m_colors->Display));
    painter.setPen(QtColor(m_colors->DisplayText));
    // The two-pixel inset on each side keeps the right-aligned text off the frame.
    painter.drawText(display.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, ToQString(m_engine.Display()));

    // MC and MR are drawn in the disabled colour while memory holds 0, but they still respond to
    // clicks.
    const bool memoryEmpty = m_engine.Memory() == 0;
    for (const TButton& b : Buttons()) {
        QRect face = b.Bounds;
        painter.fillRect(face, QtColor(clBtnFace));
        Frame3D(painter, face, clBtnHighlight, clBtnShadow, 1);
        // Digits and the point keep NumberButtons through the default branch.
        TColor text = m_colors->NumberButtons;
        switch (b.Key) {
        case K::Back:
        case K::ClearEntry:
        case K::Clear: text = m_colors->EditButtons; break;
        case K::MemoryClear:
        case K::MemoryRecall: text = memoryEmpty ? m_colors->DisabledMemoryButtons : m_colors->MemoryButtons; break;
        case K::MemoryStore:
        case K::MemoryAdd: text = m_colors->MemoryButtons; break;
        case K::Add:
        case K::Subtract:
        case K::Multiply:
        case K::Divide:
        case K::Equals: text = m_colors->OperatorButtons; break;
        case K::Negate:
        case K::Percent:
        case K::SquareRoot:
        case K::Reciprocal: text = m_colors->FunctionButtons; break;
        default: break;
        }
        // A disabled control draws every caption gray, whatever its group.
        painter.setPen(QtColor(GetEnabled() ? text : clGrayText));
        painter.drawText(face, Qt::AlignCenter, QString::fromLatin1(b.Caption));
    }
}

} // namespace kelvory::winlib
