-- A function of two integer parameters that updates two global variables, called 5 million times.
total, count = 0, 0
function add(a, b)
  total = (total + a * b) % 1000003
  count = count + ((a ~ b) & 7)
end
for i = 1, 5000000 do
  add(i, i % 17)
end
print(total .. ' ' .. count)
