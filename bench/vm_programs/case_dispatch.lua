-- An if-chain over ten operations chosen by a generator and the data, run 5 million times; prints
-- the two registers.
local acc, x, seed = 0, 1, 1
for steps = 1, 5000000 do
  seed = (seed * 1103 + 12345) % 65536
  local op = (seed // 16 + acc) % 10
  if op == 0 then acc = acc + x
  elseif op == 1 then acc = acc + 3 * x
  elseif op == 2 then x = (x + 1) % 5000
  elseif op == 3 then acc = acc ~ x
  elseif op == 4 then x = (x * 3) % 1000
  elseif op == 5 or op == 6 then acc = acc + op
  elseif op >= 7 and op <= 8 then acc = acc + (x & 15)
  else acc = acc + 1
  end
  acc = acc % 1000000
end
print(acc .. ' ' .. x)
