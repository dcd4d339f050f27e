-- Quicksort of 1 million pseudo-random integers in an array; prints a checksum.
local n = 1000000
local a = {}
local seed = 12345
for i = 0, n - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  a[i] = seed % 1000000
end
local function sort(lo, hi)
  while lo < hi do
    local p = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then
        a[i], a[j] = a[j], a[i]
        i = i + 1
        j = j - 1
      end
    end
    if j - lo < hi - i then
      sort(lo, j)
      lo = i
    else
      sort(i, hi)
      hi = j
    end
  end
end
sort(0, n - 1)
local check = 0
for i = 0, n - 1, 1000 do check = (check + a[i]) % 1000003 end
print(check)
