// IntRounds_p.h — the rounds of a counted FOR loop whose body is an expression group with an
// Integer program (TIntOp, Translated_p.h): the program's cells are found and their types tested
// once, before the first round, and the rounds then run the operations on the cells' values
// with no type test left, each round followed by the loop's counted step.
#pragma once

#include "vm/Exec.h"
#include "vm/Translated_p.h"

namespace kelvory::vm {

#if defined(__GNUC__) && !defined(KELVORY_SWITCH_DISPATCH)
#define KELVORY_THREADED_INTS 1
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
#endif

// Runs the rounds of the FOR loop counting [var] by [delta] up to or down to [end], with the
// test's Boolean [result], its body the group whose Integer program starts at [first] among the
// procedure's: as the ForRounds label of the loop (Interpreter.cpp) does with RunGroup, noting
// statement [note] after each round unless it is NoPos. Returns IntsRefused, having run nothing,
// when a cell of the program is missing or not of the type its operations need; NoIndex when the
// rounds ended with the group run and the step not taken (the last round, something due, the
// jump budget); else the record that starts the part whose operation failed (a division by
// zero), nothing of that part written.
[[gnu::noinline]] inline uint32_t TQuorExec::RunIntRounds(uint32_t first, PQoVariant var, PQoVariant end,
                                                          PQoVariant result, int32_t delta, uint8_t attention,
                                                          uint32_t note) {
    using detail::TIntOp;
    using detail::TIntOperand;
    const TIntOp* const program = m_translated->intOps.data() + first;
    struct TBound {
#if KELVORY_THREADED_INTS
        const void* label;
#else
        TIntOp::TKind kind;
#endif
        uint32_t* d;
        const uint32_t* x;
        const uint32_t* y;
        uint32_t part;
        uint32_t kx, ky; // the constants x and y point to
    };
    uint32_t temps[detail::MaxGroupTemps] = {};
    TBound bound[detail::MaxIntOps];
#if KELVORY_THREADED_INTS
    static_assert(TIntOp::End == 13, "one label per operation below, in the order of TIntOp");
    static const void* const table[] = {&&Move, &&Add, &&Sub, &&Mul, &&Div,  &&Mod,  &&Shl,
                                        &&Shr,  &&And, &&Or,  &&Xor, &&DivK, &&ModK, &&End};
#endif
    // The cells, each tested for the type its operation needs.
    PQoVariant* const stackCells = m_stack.data();
    const size_t height = m_stack.size();
    auto bind = [&](const TIntOperand& o, uint32_t& k) -> uint32_t* {
        PQoVariant cell = nullptr;
        switch (o.cls) {
        case TIntOperand::Temp: return &temps[o.temp];
        case TIntOperand::Const: k = o.value; return &k;
        case TIntOperand::Global: cell = *o.global; break;
        case TIntOperand::Stack:
            cell = m_frameBase + o.value < height ? stackCells[m_frameBase + o.value] : nullptr;
            break;
        case TIntOperand::None: return nullptr;
        }
        if (!cell || !(cell->base == TBaseType::S32 || (!o.signedOnly && cell->base == TBaseType::U32))) return nullptr;
        return &cell->u32;
    };
    for (size_t n = 0;; ++n) {
        const TIntOp& o = program[n];
        TBound& b = bound[n];
#if KELVORY_THREADED_INTS
        b.label = table[o.kind];
#else
        b.kind = o.kind;
#endif
        b.part = o.part;
        if (o.kind == TIntOp::End) break;
        b.d = bind(o.d, b.kx);
        b.x = bind(o.x, b.kx);
        b.y = o.kind == TIntOp::Move ? b.x : bind(o.y, b.ky);
        if (!b.d || !b.x || !b.y) return detail::IntsRefused;
    }
    const TBound* op;
    for (;;) {
        op = bound;
#if KELVORY_THREADED_INTS
#define OPERATION(kind) kind:
#define NEXT_OPERATION                                                                                                 \
    do {                                                                                                               \
        ++op;                                                                                                          \
        goto* op->label;                                                                                               \
    } while (0)
        goto* op->label;
        {
#else
#define OPERATION(kind) case TIntOp::kind:
#define NEXT_OPERATION                                                                                                 \
    do {                                                                                                               \
        ++op;                                                                                                          \
        goto next;                                                                                                     \
    } while (0)
    next:
        switch (op->kind) {
#endif
            OPERATION(Move) {
                *op->d = *op->x;
                NEXT_OPERATION;
            }
            // Wrapping, and MIN div -1 is MIN, MIN mod -1 is 0, as Calc32.
            OPERATION(Add) {
                *op->d = *op->x + *op->y;
                NEXT_OPERATION;
            }
            OPERATION(Sub) {
                *op->d = *op->x - *op->y;
                NEXT_OPERATION;
            }
            OPERATION(Mul) {
                *op->d = *op->x * *op->y;
                NEXT_OPERATION;
            }
            OPERATION(Div) {
                const uint32_t s = *op->y;
                if (s == 0) return op->part;
                *op->d = s == 0xFFFFFFFFu ? 0u - *op->x : static_cast<uint32_t>(int32_t(*op->x) / int32_t(s));
                NEXT_OPERATION;
            }
            OPERATION(Mod) {
                const uint32_t s = *op->y;
                if (s == 0) return op->part;
                *op->d = s == 0xFFFFFFFFu ? 0u : static_cast<uint32_t>(int32_t(*op->x) % int32_t(s));
                NEXT_OPERATION;
            }
            OPERATION(Shl) {
                *op->d = *op->x << (*op->y & 31);
                NEXT_OPERATION;
            }
            OPERATION(Shr) {
                *op->d = *op->x >> (*op->y & 31);
                NEXT_OPERATION;
            }
            OPERATION(And) {
                *op->d = *op->x & *op->y;
                NEXT_OPERATION;
            }
            OPERATION(Or) {
                *op->d = *op->x | *op->y;
                NEXT_OPERATION;
            }
            OPERATION(Xor) {
                *op->d = *op->x ^ *op->y;
                NEXT_OPERATION;
            }
            OPERATION(DivK) {
                *op->d = static_cast<uint32_t>(int32_t(*op->x) / int32_t(*op->y));
                NEXT_OPERATION;
            }
            OPERATION(ModK) {
                *op->d = static_cast<uint32_t>(int32_t(*op->x) % int32_t(*op->y));
                NEXT_OPERATION;
            }
            OPERATION(End) {}
#if !KELVORY_THREADED_INTS
        default: break;
#endif
        }
#undef OPERATION
#undef NEXT_OPERATION
        // The counted step, as the step record's counted round; its last round and anything due
        // are its own.
        const int32_t now = var->s32, last = end->s32;
        const int32_t stepped = int32_t(uint32_t(now) + uint32_t(delta)); // wraps, as the step's addition
        if (m_attention != attention || m_jumpsLeft <= 1 || now == last ||
            (delta > 0 ? stepped > last : stepped < last))
            return detail::NoIndex;
        var->s32 = stepped;
        --m_jumpsLeft;
        result->u8 = 1;
        if (note != NoPos) NoteStatement(note);
    }
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace kelvory::vm
