-- 1000 bodies, tables of four integers in an array, moved 2000 steps inside a box whose walls they
-- bounce off; prints a checksum of the final positions and the bounces.
local n = 1000
local b = {}
local seed = 7
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  b[i] = { x = seed % 1000, y = (seed // 7) % 1000, vx = seed % 11 - 5, vy = seed % 13 - 6 }
end
local bounces = 0
for s = 1, 2000 do
  for i = 0, n - 1 do
    b[i].x = b[i].x + b[i].vx
    b[i].y = b[i].y + b[i].vy
    if b[i].x < 0 or b[i].x >= 1000 then
      b[i].vx = -b[i].vx
      b[i].x = b[i].x + 2 * b[i].vx
      bounces = bounces + 1
    end
    if b[i].y < 0 or b[i].y >= 1000 then
      b[i].vy = -b[i].vy
      b[i].y = b[i].y + 2 * b[i].vy
      bounces = bounces + 1
    end
  end
end
local check = 0
for i = 0, n - 1 do
  check = (check * 31 + b[i].x * 1000 + b[i].y) % 1000003
end
print(check .. ' ' .. bounces)
