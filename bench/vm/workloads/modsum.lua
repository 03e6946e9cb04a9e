-- A tight numeric loop: 3e7 passes summing i % 7, two script lines a pass.
local sum = 0
for i = 1, 30000000 do
  sum = sum + i % 7
end

print(sum)
