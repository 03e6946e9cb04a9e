-- One large table: 3e6 numbers stored under the keys 1..n, then summed.
local n = 3000000
local t = {}
for i = 1, n do
  t[i] = i * 2
end
local total = 0
for i = 1, n do
  total = total + t[i]
end

print(total)
