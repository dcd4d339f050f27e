-- Character codes and booleans: a text of 20000 letters and blanks scanned 120 times character by
-- character for vowels, words and letters from m on; prints the three counts.
local parts = {}
for i = 0, 19999 do
  if i % 6 == 5 then parts[#parts + 1] = ' ' else parts[#parts + 1] = string.char(97 + (i * 7) % 26) end
end
local s = table.concat(parts)
local A, E, I, O, U, SP, M, Z = 97, 101, 105, 111, 117, 32, 109, 122
local byte = string.byte
local words, vowels, late = 0, 0, 0
for r = 1, 120 do
  local inWord = false
  for i = 1, #s do
    local c = byte(s, i)
    local isVowel = c == A or c == E or c == I or c == O or c == U
    if isVowel then vowels = vowels + 1 end
    if c == SP then
      inWord = false
    elseif not inWord then
      inWord = true
      words = words + 1
    end
    if c >= M and c <= Z then late = late + 1 end
  end
end
print(words .. ' ' .. vowels .. ' ' .. late)
