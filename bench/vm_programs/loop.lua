-- An integer loop of 50 million steps with mod.
local s = 0
for i = 1, 50000000 do
  s = (s + i % 7) % 1000003
end
print(s)
