// CellFixture.h — an executor loaded with one type of each kind, and helpers that make cells from
// plain values and show a cell's value as text, for table-driven tests of values.
#pragma once

#include "ImageBuilder.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

namespace kelvory::vm::test {

// The infinity and quiet NaN of Extended, for the tables of results.
inline const long double Inf = std::numeric_limits<long double>::infinity();
inline const long double NaN = std::numeric_limits<long double>::quiet_NaN();

// Type numbers of the fixture's program.
enum Ty : uint32_t {
    tU8,
    tS8,
    tU16,
    tS16,
    tU32,
    tS32,
    tSingle,
    tDouble,
    tExtended,
    tString,
    tPChar,
    tChar,
    tWideString,
    tWideChar,
    tS64,
    tProcPtr,
    tVariant,
    tPointer,
    tArrayS32,
    tRecord,
    tResource,
    tArrayVariant,
    tArrayString,
    tArrayU8,
    tArrayExtended,
    tNone
};

// A plain value for a cell: an integer, a real or a text, of type [type].
struct Val {
    Ty type = tNone;
    int64_t i = 0;
    long double r = 0;
    std::string s;
};
inline Val I(Ty t, int64_t v) { return {t, v, 0, {}}; }
inline Val R(Ty t, long double v) { return {t, 0, v, {}}; }
inline Val S(std::string v) { return {tString, 0, 0, std::move(v)}; }
inline Val W(std::string utf8) { return {tWideString, 0, 0, std::move(utf8)}; }
inline Val Null() { return {tVariant, 0, 0, {}}; } // a Variant holding Null

class CellFixture : public testing::Test {
protected:
    CellFixture() {
        ImageBuilder b;
        for (TBaseType t :
             {TBaseType::U8, TBaseType::S8, TBaseType::U16, TBaseType::S16, TBaseType::U32, TBaseType::S32,
              TBaseType::Single, TBaseType::Double, TBaseType::Extended, TBaseType::String, TBaseType::PChar,
              TBaseType::Char, TBaseType::WideString, TBaseType::WideChar, TBaseType::S64, TBaseType::ProcPtr,
              TBaseType::Variant, TBaseType::Pointer})
            b.Type(t);
        b.ArrayType(tS32);
        b.RecordType({tS32, tString});
        b.Type(TBaseType::ResourcePointer);
        b.ArrayType(tVariant);
        b.ArrayType(tString);
        b.ArrayType(tU8);
        b.ArrayType(tExtended);
        EXPECT_TRUE(exec.LoadData(b.Build(NoProcedure)));
    }
    ~CellFixture() override {
        for (PQoVariant c : m_cells) DisposeVariant(exec.Pool(), c);
    }

    // A cell holding [v]; released by the fixture. A Variant value wraps an inner value of [inner].
    PQoVariant Make(const Val& v) {
        PQoVariant c = exec.NewCell(v.type);
        Fill(c, v);
        m_cells.push_back(c);
        return c;
    }
    PQoVariant MakeVariant(const Val& inner) {
        PQoVariant c = exec.NewCell(tVariant);
        m_cells.push_back(c);
        if (inner.type != tVariant) {
            ChangeVariantType(exec.Pool(), c->inner, exec.GetTypeNo(inner.type));
            Fill(c->inner, inner);
        }
        return c;
    }
    void Fill(PQoVariant c, const Val& v) {
        switch (c->base) {
        case TBaseType::Single:
        case TBaseType::Double:
        case TBaseType::Extended: StoreReal(c, v.r); break;
        case TBaseType::String:
        case TBaseType::PChar: SetCellString(c, QoString(v.s)); break;
        case TBaseType::WideString: SetCellWideString(c, QoWideString(Utf8ToUtf16(v.s))); break;
        case TBaseType::S64: c->s64 = v.i; break;
        case TBaseType::U8:
        case TBaseType::S8:
        case TBaseType::Char: c->u8 = static_cast<uint8_t>(v.i); break;
        case TBaseType::U16:
        case TBaseType::S16:
        case TBaseType::WideChar: c->u16 = static_cast<uint16_t>(v.i); break;
        case TBaseType::U32:
        case TBaseType::S32:
        case TBaseType::ProcPtr: c->u32 = static_cast<uint32_t>(v.i); break;
        default: break;
        }
    }
    // The value of a cell as text: integers in decimal (signed types signed), reals with up to
    // 21 significant digits, texts in quotes, Null as "null".
    std::string Show(const TQoVariant* c) {
        if (!c) return "none";
        switch (c->base) {
        case TBaseType::U8: return std::to_string(c->u8);
        case TBaseType::S8: return std::to_string(c->s8);
        case TBaseType::Char: return "#" + std::to_string(c->u8);
        case TBaseType::U16: return std::to_string(c->u16);
        case TBaseType::S16: return std::to_string(c->s16);
        case TBaseType::WideChar: return "#" + std::to_string(c->u16);
        case TBaseType::U32:
        case TBaseType::ProcPtr: return std::to_string(c->u32);
        case TBaseType::S32: return std::to_string(c->s32);
        case TBaseType::S64: return std::to_string(c->s64);
        case TBaseType::Single: return Real(c->single);
        case TBaseType::Double: return Real(c->dbl);
        case TBaseType::Extended: return Real(c->GetExtended());
        case TBaseType::String:
        case TBaseType::PChar: return "'" + std::string(QoString::ViewOf(c->str)) + "'";
        case TBaseType::WideString: return "'" + Utf16ToUtf8(QoWideString::ViewOf(c->wstr)) + "'";
        case TBaseType::Variant: return "v:" + Show(c->inner);
        case TBaseType::Array:
        case TBaseType::Record: {
            std::string out = "[";
            for (uint32_t k = 0; k < ElementCount(c); ++k) {
                TElementRef element(exec.Pool(), c, k);
                out += (k ? "," : "") + Show(element.Cell());
            }
            return out + "]";
        }
        default: return c->base == BaseNull ? "null" : "?";
        }
    }
    template<typename F>
    static std::string Real(F v) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }

    TQuorExec exec;
    std::vector<PQoVariant> m_cells;
};

} // namespace kelvory::vm::test
