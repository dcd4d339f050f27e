-- 2 million numbers as texts: their lengths summed and each searched for '12'.
local total, found = 0, 0
for i = 1, 2000000 do
  local s = tostring(i)
  total = total + #s
  if string.find(s, '12', 1, true) then found = found + 1 end
end
print(total .. ' ' .. found)
