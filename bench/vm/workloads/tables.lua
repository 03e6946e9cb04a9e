-- Table fill and read on the keys 1..n.
local n = 200000
local total = 0
for round = 1, 80 do
  local t = {}
  for i = 1, n do
    t[i] = i + round
  end
  for i = 1, n do
    total = total + t[i]
  end
end

print(total)
