// BridgeTestLib.cpp — a shared library (libkvbridge.so) that script cases declare EXTERNAL.
// Every function writes what it received into a text that kv_seen returns, so a script prints
// both what the routine saw and what came back. The functions are written to the forms of
// vm/NativeValues.h, as a C or C++ library for Kelvory scripts would be.
#include "vm/NativeValues.h"
#include "vm/QoString.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

using kelvory::vm::QoString;
using kelvory::vm::TNativeVariant;

namespace {

std::string g_seen;

__attribute__((format(printf, 1, 2))) void Seen(const char* format, ...) {
    char text[512];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    g_seen = text;
}

// Script strings as the routine saw them: "(nil)" tells a null pointer from an empty text.
const char* Shown(const char* s) { return s ? s : "(nil)"; }

std::string Ascii(const char16_t* s) {
    if (!s) return "(nil)";
    std::string out;
    for (; *s; ++s) out += *s < 128 ? char(*s) : '?';
    return out;
}

#pragma pack(push, 1)
struct TPacked { // record (A: Byte; S: String; N: Longint)
    uint8_t a;
    char* s; // one QoString reference
    int32_t n;
};
#pragma pack(pop)

// Replaces the string reference of a packed field.
void SetText(TPacked& r, const std::string& text) {
    QoString::Release(r.s);
    r.s = QoString(text).Detach();
}
static_assert(sizeof(TPacked) == 13);

} // namespace

extern "C" {

const char* kv_seen() { return g_seen.c_str(); }
int32_t kv_calls() {
    static int32_t calls = 0;
    return ++calls;
}

// ---- by value, with a result of the same type ----
uint8_t kv_u8(uint8_t v) {
    Seen("u8 %u", v);
    return uint8_t(v + 1);
}
int8_t kv_s8(int8_t v) {
    Seen("s8 %d", v);
    return int8_t(v * 2);
}
uint16_t kv_u16(uint16_t v) {
    Seen("u16 %u", v);
    return uint16_t(v + 1);
}
int16_t kv_s16(int16_t v) {
    Seen("s16 %d", v);
    return int16_t(v / 2);
}
uint32_t kv_u32(uint32_t v) {
    Seen("u32 %u", v);
    return v + 1;
}
int32_t kv_s32(int32_t v) {
    Seen("s32 %d", v);
    return v + 1;
}
int64_t kv_s64(int64_t v) {
    Seen("s64 %" PRId64, v);
    return v + 1;
}
float kv_single(float v) {
    Seen("single %g", double(v));
    return v * 2;
}
double kv_double(double v) {
    Seen("double %.17g", v);
    return v * 2;
}
long double kv_extended(long double v) {
    Seen("extended %La", v);
    return v * 2;
}
char kv_char(char v) {
    Seen("char %c", v);
    return char(v + 1);
}
char16_t kv_widechar(char16_t v) {
    Seen("widechar %u", unsigned(v));
    return char16_t(v + 1);
}
const char* kv_string(const char* s) {
    Seen("string [%s]", Shown(s));
    return s;
}
void kv_wide(const char16_t* s) { Seen("wide [%s]", Ascii(s).c_str()); }
int64_t kv_big() { return 0x100000002; }
const char* kv_nil_pchar() { return nullptr; }
// Mixed float and integer arguments.
double kv_mixed(double d, int32_t a, int32_t b) {
    Seen("mixed %g %d %d", d, a, b);
    return d + a * b;
}

// A routine that writes into the characters it was given.
void kv_scribble(char* s) {
    if (s && *s) *s = 'X';
}

// ---- by reference ----
void kv_var_u8(uint8_t* v) {
    Seen("u8 %u", *v);
    *v = uint8_t(*v + 1);
}
void kv_var_s8(int8_t* v) {
    Seen("s8 %d", *v);
    *v = int8_t(*v * 2);
}
void kv_var_u16(uint16_t* v) {
    Seen("u16 %u", *v);
    *v = uint16_t(*v + 1);
}
void kv_var_s16(int16_t* v) {
    Seen("s16 %d", *v);
    *v = int16_t(*v / 2);
}
void kv_var_u32(uint32_t* v) {
    Seen("u32 %u", *v);
    *v += 1;
}
void kv_var_s32(int32_t* v) {
    Seen("s32 %d", *v);
    *v += 1;
}
void kv_var_s64(int64_t* v) {
    Seen("s64 %" PRId64, *v);
    *v += 1;
}
void kv_var_single(float* v) {
    Seen("single %g", double(*v));
    *v *= 2;
}
void kv_var_double(double* v) {
    Seen("double %g", *v);
    *v *= 2;
}
void kv_var_extended(long double* v) {
    Seen("extended %La", *v);
    *v *= 2;
}
// C code sees a VAR String as a char** to its text, which it may change in place.
void kv_var_string(char** s) {
    Seen("string [%s]", Shown(*s));
    if (*s && **s) **s = 'Y';
}

// ---- results through a hidden pointer, in the order of each convention ----
void kv_text_last(int32_t n, QoString* result) { *result = QoString(std::to_string(n) + " last"); }
void kv_text_first(QoString* result, int32_t n) { *result = QoString(std::to_string(n) + " first"); }

// ---- records ----
void kv_record(const TPacked* r) { Seen("record %u [%s] %d", r->a, Shown(r->s), r->n); }
void kv_var_record(TPacked* r) {
    Seen("record %u [%s] %d", r->a, Shown(r->s), r->n);
    r->a = uint8_t(r->a + 1);
    SetText(*r, std::string(QoString::ViewOf(r->s)) + "!");
    r->n *= 2;
}
// A record result comes through a hidden pointer to its packed copy.
void kv_make_record(int32_t n, TPacked* result) {
    result->a = 9;
    SetText(*result, "made");
    result->n = n;
}

// ---- dynamic arrays ----
void kv_singles(const float* a) {
    std::string text = "singles " + std::to_string(kelvory::vm::NativeArrayLength(a)) + ":";
    for (intptr_t i = 0; i < kelvory::vm::NativeArrayLength(a); ++i) text += " " + std::to_string(int(a[i] * 10));
    Seen("%s", text.c_str());
}
void kv_grow(int32_t** a) {
    Seen("grow %d", int(kelvory::vm::NativeArrayLength(*a)));
    kelvory::vm::SetNativeArrayLength(*a, 5);
    for (int32_t i = 0; i < 5; ++i) (*a)[i] += 100 * (i + 1);
}
void kv_strings(QoString** a) {
    std::string text = "strings";
    for (intptr_t i = 0; i < kelvory::vm::NativeArrayLength(*a); ++i) text += " " + std::string((*a)[i].ToView());
    Seen("%s", text.c_str());
    kelvory::vm::SetNativeArrayLength(*a, 1);
    (*a)[0] = QoString(std::string("only"));
}

// ---- variants ----
void kv_variant(const TNativeVariant* v) {
    using namespace kelvory::vm;
    switch (v->vt) {
    case NvNull: Seen("variant null"); break;
    case NvByte: Seen("variant byte %u", v->u8); break;
    case NvWord: Seen("variant word %u", v->u16); break;
    case NvSmallint: Seen("variant smallint %d", v->i16); break;
    case NvInteger: Seen("variant integer %d", v->i32); break;
    case NvLongWord: Seen("variant longword %u", v->u32); break;
    case NvInt64: Seen("variant int64 %" PRId64, v->i64); break;
    case NvDouble: Seen("variant double %g", v->d); break;
    case NvString: Seen("variant string [%s]", Shown(v->str)); break;
    case NvOleStr: Seen("variant olestr [%s]", Ascii(v->wstr).c_str()); break;
    case NvArray | NvVariant: {
        std::string text = "variant array " + std::to_string(NativeVarArrayLow(*v)) + ".." +
                           std::to_string(NativeVarArrayHigh(*v)) + ":";
        for (int32_t i = 0; i < v->array->count; ++i) text += " " + std::to_string(v->array->elements[i].vt);
        Seen("%s", text.c_str());
        break;
    }
    default: Seen("variant code %u", v->vt); break;
    }
}
// Replaces a VAR variant with a value of the code [code].
void kv_set_variant(TNativeVariant* v, int32_t code) {
    using namespace kelvory::vm;
    kv_variant(v);
    NativeVariantClear(*v);
    switch (code) {
    case NvWord:
        v->vt = NvWord;
        v->u16 = 65535;
        break;
    case NvLongWord:
        v->vt = NvLongWord;
        v->u32 = 4000000000u;
        break;
    case NvCurrency:
        v->vt = NvCurrency;
        v->i64 = 123456;
        break; // 12.3456
    case NvBoolean:
        v->vt = NvBoolean;
        v->i16 = -1;
        break;
    case NvNull: v->vt = NvNull; break;
    case NvString:
        v->vt = NvString;
        v->str = QoString(std::string("native")).Detach();
        break;
    case NvStrArg:
        v->vt = NvStrArg;
        v->str = QoString(std::string("argument")).Detach();
        break;
    case NvArray | NvVariant:
        NativeVarArrayCreate(*v, 0, 2);
        v->array->elements[0].vt = NvInteger;
        v->array->elements[0].i32 = 7;
        v->array->elements[1].vt = NvString;
        v->array->elements[1].str = QoString(std::string("eight")).Detach();
        break;
    default: v->vt = uint16_t(code); break;
    }
}

} // extern "C"
