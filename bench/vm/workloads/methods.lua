-- Method calls: objects as tables holding their methods, called with ':'.
local function add(self, x)
  self.value = self.value + x
  return self
end

local function get(self)
  return self.value
end

local function make(v)
  return { value = v, add = add, get = get }
end

local a = make(0)
local b = make(1)
for i = 1, 5000000 do
  a:add(i % 7)
  b:add(a:get() % 3)
end

print(a:get(), b:get())
