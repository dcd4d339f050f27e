-- Texts built word by word into lines of about 200 characters; each full line is searched, cut
-- with sub and upper-cased; prints counts and a checksum.
local line, lines, hits, check = '', 0, 0, 0
for i = 1, 800000 do
  local w = 'w' .. tostring(i % 1000)
  line = line .. w .. ' '
  if #line > 200 then
    lines = lines + 1
    if string.find(line, 'w77', 1, true) then hits = hits + 1 end
    local head = string.upper(string.sub(line, 1, 12))
    check = (check * 7 + #head + (string.find(head, 'W', 1, true) or 0) + #line) % 1000003
    line = ''
  end
end
print(lines .. ' ' .. hits .. ' ' .. check .. ' ' .. #line)
