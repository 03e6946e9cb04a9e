-- String building and interning: keys made by concatenation, stored and
-- looked up again; a string grown piece by piece and compared.
local n = 100000
local t = {}
for i = 1, n do
  t["key" .. i] = i
end
local sum = 0
for round = 1, 5 do
  for i = 1, n do
    sum = sum + t["key" .. i]
  end
end

local same = 0
for round = 1, 200 do
  local s = ""
  for i = 1, 200 do
    s = s .. "ab"
  end
  local u = ""
  for i = 1, 100 do
    u = u .. "abab"
  end
  if s == u then same = same + 1 end
end

print(sum, same)
