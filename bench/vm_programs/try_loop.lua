-- Protected calls inside a loop of 600000 rounds: an error raised and handled in every seventh
-- round, and a block run whatever happens in every round; prints the sum and the counts.
local total, errs, fin = 0, 0, 0
for i = 1, 600000 do
  local ok = pcall(function()
    if i % 7 == 0 then error('seven') end
    total = (total + i) % 1000003
  end)
  if not ok then errs = errs + 1 end
  local ok2, e = pcall(function() total = (total + 1) % 1000003 end)
  fin = fin + 1
  if not ok2 then error(e) end
end
print(total .. ' ' .. errs .. ' ' .. fin)
