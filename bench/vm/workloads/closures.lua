-- Closures and upvalues: counters made by a function, each one called
-- through its upvalue; an accumulator closure shared by a loop.
local function counter(start)
  local count = start
  return function(step)
    count = count + step
    return count
  end
end

local total = 0
for round = 1, 200000 do
  local c = counter(round)
  c(1)
  c(2)
  total = (total + c(3)) % 1000000007
end

local acc = 0
local function add(x) acc = acc + x end
for i = 1, 5000000 do
  add(i % 10)
end

print(total, acc)
