-- A 500x500 Mandelbrot set counted with WHILE loops, the escape test a compound condition with a
-- strict bound and the doubled product written as 2 * zr * zi; prints the points inside.
local size, inside = 500, 0
local y = 0
while y < size do
  local ci = 2.0 * y / size - 1.0
  local x = 0
  while x < size do
    local cr = 2.0 * x / size - 1.5
    local zr, zi, k = 0.0, 0.0, 0
    while k < 50 and zr * zr + zi * zi < 4.0 do
      local t = zr * zr - zi * zi + cr
      zi = 2 * zr * zi + ci
      zr = t
      k = k + 1
    end
    if k == 50 then inside = inside + 1 end
    x = x + 1
  end
  y = y + 1
end
print(inside)
