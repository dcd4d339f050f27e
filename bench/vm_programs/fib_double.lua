-- Recursive Fibonacci of 32 on a float parameter and result.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(math.floor(fib(32.0)))
