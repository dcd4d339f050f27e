-- Sieve of Eratosthenes up to 2 million with a Boolean array; prints the number of primes.
local n = 2000000
local composite = {}
for i = 0, n do composite[i] = false end
local count = 0
for i = 2, n do
  if not composite[i] then
    count = count + 1
    for j = i * i, n, i do composite[j] = true end
  end
end
print(count)
