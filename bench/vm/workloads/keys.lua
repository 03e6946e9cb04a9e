-- String keys: 2e5 keys built by concatenation, stored, then built again
-- and looked up.
local n = 200000
local t = {}
for i = 1, n do
  t["item" .. i .. "_x"] = i
end
local hits = 0
for i = 1, n do
  local v = t["item" .. i .. "_x"]
  if v == i then hits = hits + 1 end
end

print(hits)
