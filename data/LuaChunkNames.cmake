# Renames every Lua source under DIR to the chunk name the engine loads ("x.lua" -> "x.luo"); the
# engine's loader takes plain Lua text under that name.
file(GLOB_RECURSE sources "${DIR}/*.lua")
foreach(source ${sources})
  string(REGEX REPLACE "\\.lua$" ".luo" chunk "${source}")
  file(RENAME "${source}" "${chunk}")
endforeach()
