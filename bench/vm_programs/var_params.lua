-- Functions three calls deep handing values in and out: 3 million calls of the middle one, each
-- updating both of its values through two calls of the innermost; prints both.
local function inner(a, b) return (a * 3 + b) % 10007 end
local function middle(a, c, b)
  a = inner(a, b)
  c = inner(c, a)
  return a, c
end
local function outer(p, q, n)
  for k = 1, n do p, q = middle(p, q, k) end
  return p, q
end
local x, y = 1, 2
for i = 1, 3000 do x, y = outer(x, y, 1000) end
print(x .. ' ' .. y)
