-- 64-bit integer arithmetic over 6 million rounds: a generator that wraps at 64 bits, shifts and
-- masks, division and remainder of positive values, and a sum past 32 bits; prints the results.
local seed, h, s, q = 42, 0, 0, 0
for i = 1, 6000000 do
  seed = seed * 2862933555 + 3037000493
  h = h ~ ((seed >> 33) & 2147483647)
  local m = (seed >> 1) & 140737488355327
  s = s + m % 1000
  q = q + m // 1099511627776
end
print(h .. ' ' .. s .. ' ' .. q)
