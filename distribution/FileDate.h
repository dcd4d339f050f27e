// FileDate.h — file last-write times in the 32-bit DOS date-time form the setup archive stores.
//
//   bits 31..25  year - 1980     bits 15..11  hour
//   bits 24..21  month (1..12)   bits 10..5   minute
//   bits 20..16  day (1..31)     bits  4..0   second / 2
//
// The form counts local time and has a two-second step; an odd second rounds down. Times before
// 1980-01-01 00:00:00 or after 2107-12-31 23:59:58 clamp to those ends.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace kelvory::distribution {

inline constexpr uint32_t MinFileDate = 0x00210000u; // 1980-01-01 00:00:00
inline constexpr uint32_t MaxFileDate = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;

// The DOS form of [time] in local time, clamped to the range above.
uint32_t DateTimeToFileDate(time_t time);
// The time a DOS date-time names in local time; -1 for a form no calendar date has.
time_t FileDateToDateTime(uint32_t fileDate);

// The last-write time of [fileName] (a link is followed) in DOS form, or -1 when it does not
// exist. Callers compare the result as a signed number.
int32_t FileAge(const std::string& fileName);
// Sets the last-write time of [fileName], or of the open file [handle], from a DOS date-time; the
// access time is left alone. False when the file or the date cannot take it.
bool FileSetDate(const std::string& fileName, int32_t fileDate);
bool FileSetDate(int handle, int32_t fileDate);

} // namespace kelvory::distribution
