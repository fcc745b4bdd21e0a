// SimpleAllocate.h: the raw allocation pair behind the engine's list templates.
//
// `SimpleAllocate` hands out a block of plain bytes from the ordinary heap (array form), aligned for
// any fundamental type; `SimpleDeallocate` gives it back and accepts null. The list templates put
// their count, capacity and items in such blocks, and code that receives a list's storage releases
// it with `SimpleDeallocate`.
#pragma once

// Returns a block of `size` bytes; a size of 0 or less still returns a valid, distinct block.
char* SimpleAllocate(int size);
// Frees a block from `SimpleAllocate`; null is accepted and does nothing.
void SimpleDeallocate(char* block);
