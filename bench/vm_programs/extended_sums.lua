-- Float arithmetic: the sums of 1/k^2 and of the alternating series of 1/(2k-1) over 6 million
-- terms; prints both scaled to whole numbers.
local s, t, sign = 0.0, 0.0, 1.0
for k = 1, 6000000 do
  s = s + 1.0 / (1.0 * k * k)
  t = t + sign / (2 * k - 1)
  sign = -sign
end
print(math.floor(s * 1000000) .. ' ' .. math.floor(t * 4000000))
