local o = testworld:Make('leaf')
o:Method(1, 2.0, "x")
local a, b = o:Echo(1, nil, "z")
o.value = o.value + 1
local n = o:Name() .. o:MiddleOnly() .. o.readonly
o.writeonly = 3
local c = o.TB_CONSTANT + TestLeaf.LEAF_CONSTANT
pcall(function() return o.missing end)
pcall(function() o.Name = 1 end)
pcall(function() return o[1] end)
pcall(function() o[true] = 2 end)
pcall(function() return TestBase.value end)
pcall(function() return o:Method("a", {}, nil) end)
pcall(function() return TestBase.Name(5) end)
