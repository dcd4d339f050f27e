// BaseTypeTest.cpp — the base type code families.
#include "common/BaseType.h"

#include <gtest/gtest.h>

using kelvory::TBaseType;

// Each base type falls in at most one of the integer and real families, and IsIntRealType must be
// exactly their union. String, Char, Enumeration and ProcPtr fall in neither, so Char does not
// count as an integer here.
TEST(BaseType, Families) {
    struct Row {
        TBaseType type;
        bool isInt;
        bool isReal;
    };
    const Row rows[] = {
        {TBaseType::U8, true, false},           {TBaseType::S8, true, false},       {TBaseType::U16, true, false},
        {TBaseType::S16, true, false},          {TBaseType::U32, true, false},      {TBaseType::S32, true, false},
        {TBaseType::S64, true, false},          {TBaseType::Single, false, true},   {TBaseType::Double, false, true},
        {TBaseType::Extended, false, true},     {TBaseType::String, false, false},  {TBaseType::Char, false, false},
        {TBaseType::Enumeration, false, false}, {TBaseType::ProcPtr, false, false},
    };
    for (const Row& r : rows) {
        // Each row is labelled by the type's numeric code from ToCode.
        SCOPED_TRACE(int(kelvory::ToCode(r.type)));
        EXPECT_EQ(kelvory::IsIntType(r.type), r.isInt);
        EXPECT_EQ(kelvory::IsRealType(r.type), r.isReal);
        EXPECT_EQ(kelvory::IsIntRealType(r.type), r.isInt || r.isReal);
    }
}
