local t = {1, "two", 3.5}
return function(x) return t[x] end
