-- 2 million integer-to-text conversions, each searched for a digit.
local found = 0
for i = 1, 2000000 do
  local s = tostring(i)
  if string.find(s, "7", 1, true) then found = found + 1 end
end
print(found)
