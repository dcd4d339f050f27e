-- A string list: 2000 items added, read 2 million times by index and count, and searched item by
-- item; prints a checksum and the hits.
local sl = {}
for i = 0, 1999 do sl[#sl + 1] = 'item' .. tostring(i) end
local function indexOf(s)
  for k = 1, #sl do if sl[k] == s then return k - 1 end end
  return -1
end
local total = 0
for i = 1, 2000000 do
  total = (total + #sl[i % #sl + 1] + i % 7) % 1000003
end
local found = 0
for i = 0, 1999 do
  if indexOf('item' .. tostring(i * 13)) >= 0 then found = found + 1 end
end
print(total .. ' ' .. found .. ' ' .. #sl)
