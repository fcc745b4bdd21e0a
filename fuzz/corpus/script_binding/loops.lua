local list = {}
for i = 1, 100 do
  list[i] = testworld:Make(i % 2 == 0 and 'leaf' or 'other')
end
for i = 1, 100, 3 do testworld:Destroy(list[i]) end
for i = 1, 100 do pcall(function() return list[i]:Name() end) end
local co = coroutine.create(function() while true do local v = VECTOR3:new(1, 2, 3) * 2 end end)
coroutine.resume(co)
while true do end
