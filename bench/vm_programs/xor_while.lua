-- Two nested WHILE loops, each under a compound condition (i < n) and (c >= 0), mixing integers
-- with xor, and and mod; prints the accumulated value and the counter.
local n, acc, c, i = 3000, 0, 1, 0
while i < n and c >= 0 do
  local j = 0
  while j < n and c >= 0 do
    acc = acc ~ (i * j + c)
    c = (c + (acc & 255)) % 1000
    j = j + 1
  end
  i = i + 1
end
print(acc .. ' ' .. c)
