-- Numeric loops: a for loop and a while loop doing integer arithmetic and
-- comparisons, kept below 2^31 so that % works alike in both languages.
local sum = 0
for i = 1, 20000000 do
  local x = i * 3 + 7
  if x > 1000 then
    sum = sum + x % 1000
  else
    sum = sum - 1
  end
end

local n = 0
local j = 0
while j < 10000000 do
  j = j + 1
  if j % 3 == 0 then n = n + 2 end
end

print(sum, n)
