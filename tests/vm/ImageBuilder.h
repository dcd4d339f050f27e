// ImageBuilder.h — a small test-side assembler for compiled program images.
// Tests build images by hand with it: types, procedures with code assembled instruction by
// instruction over the opcode table, globals, and the header.
#pragma once

#include "common/BaseType.h"
#include "common/ImageFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::vm::test {

// Test names are built from case names: letters and digits stay, the rest becomes '_'.
constexpr bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Writes the value low byte first, so 0x01020304 becomes 04 03 02 01; every multi-byte field of
// the image uses this order.
inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Assembles the code of one procedure.
class Code {
public:
    Code& Op(TOpcode op) {
        m_bytes.push_back(static_cast<char>(op));
        return *this;
    }
    Code& U8(uint8_t v) {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Code& U32(uint32_t v) {
        PutU32(m_bytes, v);
        return *this;
    }
    // Operands.
    Code& Var(uint32_t number) {
        // Operand tag 0, a plain variable number, makes a 5-byte operand; Local and Param build on
        // it.
        U8(0);
        return U32(number);
    }
    Code& Local(uint32_t i) { return Var(FrameBaseVar + 1 + i); } // i-th local of the procedure
    Code& Param(uint32_t k) { return Var(FrameBaseVar - k); } // k-th cell below the frame base
    Code& Const(uint32_t type, std::string_view valueBytes) {
        // Operand tag 1, then the type index, then the raw value bytes; nothing checks that the
        // bytes match the type, so tests can write cut-off constants by hand.
        U8(1);
        U32(type);
        m_bytes.append(valueBytes);
        return *this;
    }
    Code& ConstU8(uint32_t type, uint8_t v) { return Const(type, std::string(1, static_cast<char>(v))); }
    Code& ConstS32(uint32_t type, int32_t v) {
        std::string b;
        PutU32(b, static_cast<uint32_t>(v));
        return Const(type, b);
    }
    Code& ConstS64(uint32_t type, int64_t v) {
        std::string b;
        // The low 32 bits go first, so the eight bytes form one little-endian 64-bit value.
        PutU32(b, static_cast<uint32_t>(uint64_t(v)));
        PutU32(b, static_cast<uint32_t>(uint64_t(v) >> 32));
        return Const(type, b);
    }
    Code& ConstDouble(uint32_t type, double v) {
        std::string b(8, '\0');
        // Stores the host's 8-byte representation of the double unchanged.
        std::memcpy(b.data(), &v, 8);
        return Const(type, b);
    }
    Code& ConstExtended(uint32_t type, long double v) {
        std::string b(10, '\0');
        // Copies only the first 10 bytes of the host long double representation.
        std::memcpy(b.data(), &v, 10);
        return Const(type, b);
    }
    Code& ConstStr(uint32_t type, std::string_view s) {
        std::string b;
        // A string value is a 4-byte length and then the bytes, with no terminator: "ab" becomes
        // 02 00 00 00 'a' 'b', and 11 bytes once the tag and type are added.
        PutU32(b, static_cast<uint32_t>(s.size()));
        b.append(s);
        return Const(type, b);
    }
    Code& Indexed(uint32_t var, uint32_t index) {
        // Tag 2 indexes the variable with a constant index; tag 3 in IndexedVar instead takes the
        // index from a variable. Both are 9 bytes.
        U8(2);
        U32(var);
        return U32(index);
    }
    Code& IndexedVar(uint32_t var, uint32_t indexVar) {
        U8(3);
        U32(var);
        return U32(indexVar);
    }

    // Instructions.
    Code& PushType(uint32_t type) { return Op(TOpcode::OpPushType).U32(type); }
    Code& Pop() { return Op(TOpcode::OpPop); }
    Code& Ret() { return Op(TOpcode::OpRet); }
    Code& Call(uint32_t proc) { return Op(TOpcode::OpCall).U32(proc); }
    Code& Assign() { return Op(TOpcode::OpAssign); }
    Code& Calc(TCalcOperator op) { return Op(TOpcode::OpCalc).U8(static_cast<uint8_t>(op)); }
    Code& Compare(TCompareOperator op) { return Op(TOpcode::OpCompare).U8(static_cast<uint8_t>(op)); }
    Code& EndTry(TTryPart part) { return Op(TOpcode::OpEndTry).U8(static_cast<uint8_t>(part)); }

    // Jumps: Goto/GotoIfFlag take a label to patch; the offset is relative to the instruction end.
    size_t Here() const { return m_bytes.size(); }
    // Emits OpGoto or OpGotoIfFlag with a placeholder; returns the field position.
    size_t Jump(TOpcode op) {
        Op(op);
        // The returned position is the offset field just after the opcode; the placeholder stays
        // there until Patch or PatchJump writes it.
        const size_t at = Here();
        U32(JumpPlaceholder);
        return at;
    }
    // Sets the offset field at [field] so that it jumps to [target]; [end] is the end of that instruction.
    void Patch(size_t field, size_t target, size_t end) {
        // The difference is taken in signed 64 bits and then cut to 32, so backward jumps are
        // stored in two's complement: target 20 with end 104 gives -84, stored as 0xFFFFFFAC.
        const auto offset = static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(end));
        for (int i = 0; i < 4; ++i) m_bytes[field + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    }
    // Only right when the instruction ends straight after its 4-byte field, as OpGoto and
    // OpGotoIfFlag do.
    void PatchJump(size_t field, size_t target) { Patch(field, target, field + 4); }
    // OpTry with offsets as absolute targets (NoTarget for absent parts); returns the OpTry end.
    static constexpr size_t NoTarget = SIZE_MAX;
    size_t Try() {
        Op(TOpcode::OpTry);
        // Only the most recent Try is remembered; LastTryField returns it.
        m_tryField = Here();
        // Four offset fields of 16 bytes in all, each starting as absent until PatchTry sets it.
        for (int i = 0; i < 4; ++i) U32(TryPartAbsent);
        return Here();
    }
    void PatchTry(size_t tryField, int part, size_t target) {
        // All four offsets are relative to the same base, the OpTry end at tryField + 16; part
        // selects field 0 to 3 and is not range-checked.
        Patch(tryField + 4 * size_t(part), target, tryField + 16);
    }
    size_t LastTryField() const { return m_tryField; }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    size_t m_tryField = 0;
};

class ImageBuilder {
public:
    uint32_t Type(TBaseType base, std::string_view name = {}) {
        // The first byte of a type entry is the base code, with TypeNamedFlag added only when a
        // name is given; AddType then appends the name's length and bytes.
        std::string e(1, static_cast<char>(ToCode(base) | (name.empty() ? 0 : TypeNamedFlag)));
        return AddType(e, name);
    }
    uint32_t ArrayType(uint32_t element) {
        std::string e(1, static_cast<char>(ToCode(TBaseType::Array)));
        // An array entry is the Array code followed by the element's type index.
        PutU32(e, element);
        return AddType(e, {});
    }
    uint32_t RecordType(const std::vector<uint32_t>& fields) {
        std::string e(1, static_cast<char>(ToCode(TBaseType::Record)));
        // A record entry holds the field count and then one type index for each field.
        PutU32(e, static_cast<uint32_t>(fields.size()));
        for (uint32_t f : fields) PutU32(e, f);
        return AddType(e, {});
    }
    uint32_t RawType(std::string entry) {
        // The entry is stored exactly as given, with no flag or name handling, so tests can write
        // entries of any shape.
        m_types.push_back(std::move(entry));
        return uint32_t(m_types.size() - 1);
    }

    uint32_t Proc(const Code& code) {
        // An internal procedure with no flags; its code is copied in now and placed by Build.
        m_procs.push_back({false, code.Bytes(), {}, {}, 0, {}, {}});
        return uint32_t(m_procs.size() - 1);
    }
    uint32_t ExportedProc(const Code& code, std::string name, std::string decl) {
        m_procs.push_back({false, code.Bytes(), {}, {}, ProcExported, std::move(name), std::move(decl)});
        return uint32_t(m_procs.size() - 1);
    }
    uint32_t External(std::string name, std::string importString = {}, bool withImport = false) {
        // The import string is written by Build only when withImport sets ProcHasImportString;
        // otherwise it is dropped.
        m_procs.push_back({true,
                           {},
                           std::move(name),
                           std::move(importString),
                           uint8_t(withImport ? ProcHasImportString : 0),
                           {},
                           {}});
        return uint32_t(m_procs.size() - 1);
    }
    uint32_t Global(uint32_t type, std::string_view exportName = {}) {
        std::string e;
        PutU32(e, type);
        // A global entry is its type index and a flag byte; only an exported global adds the
        // name's length and bytes.
        e.push_back(exportName.empty() ? 0 : static_cast<char>(VarExported));
        if (!exportName.empty()) {
            PutU32(e, static_cast<uint32_t>(exportName.size()));
            e.append(exportName);
        }
        m_vars.push_back(std::move(e));
        return uint32_t(m_vars.size() - 1);
    }

    std::string Build(uint32_t mainProc = 0, uint32_t build = ImageBuild) const {
        std::string out;
        // The header is seven 32-bit words: magic, build, the three counts, the main procedure and
        // a zero word. Type, procedure and global entries follow, then each internal procedure's
        // code.
        PutU32(out, ImageMagic);
        PutU32(out, build);
        PutU32(out, static_cast<uint32_t>(m_types.size()));
        PutU32(out, static_cast<uint32_t>(m_procs.size()));
        PutU32(out, static_cast<uint32_t>(m_vars.size()));
        PutU32(out, mainProc);
        PutU32(out, 0);
        for (const std::string& t : m_types) out += t;
        std::vector<size_t> patch(m_procs.size());
        for (size_t i = 0; i < m_procs.size(); ++i) {
            const P& p = m_procs[i];
            if (!p.external) {
                out.push_back(static_cast<char>(p.flags));
                // Code positions are not known until every entry is written, so the place of the
                // 8-byte offset and size pair is kept for the last loop.
                patch[i] = out.size();
                PutU32(out, 0);
                PutU32(out, 0);
                if (p.flags & ProcExported) {
                    PutU32(out, static_cast<uint32_t>(p.exportName.size()));
                    out += p.exportName;
                    PutU32(out, static_cast<uint32_t>(p.exportDecl.size()));
                    out += p.exportDecl;
                }
            } else {
                out.push_back(static_cast<char>(ProcExternal | p.flags));
                // An external name's length is stored in a single byte.
                out.push_back(static_cast<char>(p.name.size() & 0xFF));
                out += p.name;
                if (p.flags & ProcHasImportString) {
                    PutU32(out, static_cast<uint32_t>(p.import.size()));
                    out += p.import;
                }
            }
        }
        for (const std::string& v : m_vars) out += v;
        for (size_t i = 0; i < m_procs.size(); ++i) {
            if (m_procs[i].external) continue;
            std::string at;
            // The code's offset is its absolute position in the image at the moment it is
            // appended, followed by its size.
            PutU32(at, static_cast<uint32_t>(out.size()));
            PutU32(at, static_cast<uint32_t>(m_procs[i].code.size()));
            // Replacing exactly 8 bytes with 8 keeps every later position in the image unchanged.
            out.replace(patch[i], 8, at);
            out += m_procs[i].code;
        }
        return out;
    }

private:
    // One procedure entry: external chooses between code with optional export data and a name with
    // an optional import string.
    struct P {
        bool external;
        std::string code, name, import;
        uint8_t flags;
        std::string exportName, exportDecl;
    };
    uint32_t AddType(std::string entry, std::string_view name) {
        if (!name.empty()) {
            PutU32(entry, static_cast<uint32_t>(name.size()));
            entry.append(name);
        }
        m_types.push_back(std::move(entry));
        return static_cast<uint32_t>(m_types.size() - 1);
    }
    std::vector<std::string> m_types;
    std::vector<P> m_procs;
    std::vector<std::string> m_vars;
};

} // namespace kelvory::vm::test
