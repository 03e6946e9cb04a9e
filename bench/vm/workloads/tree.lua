-- A collector-heavy workload: many short-lived binary trees of tables.
local function make(depth)
  if depth == 0 then return { left = 0, right = 0 } end
  depth = depth - 1
  return { left = make(depth), right = make(depth) }
end

local function check(tree, depth)
  if depth == 0 then return 1 end
  return 1 + check(tree.left, depth - 1) + check(tree.right, depth - 1)
end

local long = make(14)
local total = 0
for depth = 4, 14, 2 do
  local iterations = 1 << (18 - depth)
  for i = 1, iterations do
    total = total + check(make(depth), depth)
  end
end
total = total + check(long, 14)

print(total)
