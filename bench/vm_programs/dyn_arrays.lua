-- Arrays: one grown while 1 million values are appended, a histogram of them in another, its
-- prefix sums in a third, and lookups through the prefix sums; prints checksums.
local a, cap, n, seed = {}, 16, 0, 1
for i = 1, 1000000 do
  seed = (seed * 75 + 74) % 65537
  if n == cap then cap = cap * 2 end
  a[n] = seed
  n = n + 1
end
local hist = {}
for i = 0, 1023 do hist[i] = 0 end
for i = 0, n - 1 do
  local v = a[i] % 1024
  hist[v] = hist[v] + 1
end
local prefix = { [0] = 0 }
for i = 0, 1023 do prefix[i + 1] = prefix[i] + hist[i] end
local check, lookups = 0, 0
for i = 0, n - 1 do
  local v = a[i] % 1024
  check = (check + prefix[v + 1] - prefix[v] + a[i]) % 1000003
  lookups = lookups + 1
end
print(cap .. ' ' .. prefix[1024] .. ' ' .. check .. ' ' .. lookups)
